#pragma once
// Threads for command bodies that block for seconds (a PowerShell run). A
// work-stealing pool would let a quick task wait behind a blocked one, so
// this pool instead starts a new thread whenever no worker is idle, up to a
// fixed ceiling, and keeps the threads for later calls.
//
// A task may come with a time after which nobody waits for it any more: the
// pool's destruction does not wait for such a task once its time has passed.
// The workers share their state with the pool rather than borrow it, so a
// task left running that way ends later without touching a destroyed pool.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace kovatune::host {

class BlockingPool {
 public:
  using Clock = std::chrono::steady_clock;

  explicit BlockingPool(std::size_t max_threads);
  // Tasks still queued are dropped unrun. Waits for the running tasks, each
  // until its abandon time at most; a task still running past that time is
  // left to finish on its own thread, which nothing joins.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // False when the task could not be queued with a worker to run it (the
  // pool is stopping, or no thread could be started at all).
  bool submit(std::function<void()> task,
              Clock::time_point abandon_after = Clock::time_point::max());

  std::size_t thread_count() const;

 private:
  struct State;
  static void work(const std::shared_ptr<State>& state);

  const std::size_t max_threads_;
  std::shared_ptr<State> state_;
};

}  // namespace kovatune::host
