#pragma once
// Threads for command bodies that block for seconds (a PowerShell run). A
// work-stealing pool would let a quick task wait behind a blocked one, so
// this pool instead starts a new thread whenever no worker is idle, up to a
// fixed ceiling, and keeps the threads for later calls.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kovatune::host {

class BlockingPool {
 public:
  explicit BlockingPool(std::size_t max_threads);
  // Waits for the running tasks; tasks still queued are dropped unrun.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // False when the task could not be queued with a worker to run it (the
  // pool is stopping, or no thread could be started at all).
  bool submit(std::function<void()> task);

  std::size_t thread_count() const;

 private:
  void work();

  const std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kovatune::host
