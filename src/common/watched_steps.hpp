#pragma once
// Runs independent steps (the sources of one search) one after another, in
// a worker thread, while the caller watches their progress. A step that
// stops making progress - one call into a file system that never returns -
// is left behind in its thread with whatever it holds, and the steps after
// it go on in a new worker; the caller gets every result that was finished,
// and nothing of the stalled step. A step that is slow but keeps calling
// `beat` keeps its place until the overall bound.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kovatune {

// What a step calls whenever it has done a piece of work.
class Heartbeat {
 public:
  Heartbeat() { beat(); }
  void beat() { last_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }
  std::chrono::steady_clock::duration since_last() const {
    return Clock::now().time_since_epoch() - Clock::duration(last_.load(std::memory_order_relaxed));
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::atomic<Clock::rep> last_{0};
};

struct WatchBounds {
  std::chrono::milliseconds stall;  // no beat for this long: the step is given up
  std::chrono::milliseconds total;  // the whole run answers within this
};

// `make_worker(beat)` is called once in each worker thread and returns the
// function that runs step i there (so a worker's state, such as a cache two
// steps share, lives in its own thread and is never shared with a worker
// left behind). Results come back in step order; a step that failed by
// throwing, stalled or was not reached in time is nullopt.
template <class Result>
std::vector<std::optional<Result>> run_watched(
    std::size_t steps, std::function<std::function<Result(std::size_t)>(Heartbeat&)> make_worker,
    WatchBounds bounds) {
  struct Run {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t steps = 0;
    std::vector<std::optional<Result>> results;
    std::size_t current = 0;               // the step the current worker is on
    unsigned worker = 0;                   // only this worker may still publish
    std::shared_ptr<Heartbeat> heartbeat;  // the current worker's
    bool done = false;
    std::function<std::function<Result(std::size_t)>(Heartbeat&)> make_worker;
  };
  auto run = std::make_shared<Run>();
  run->steps = steps;
  run->results.resize(steps);
  run->make_worker = std::move(make_worker);

  // Each worker beats a heart of its own: a step left behind that wakes up
  // later must not hide a stall of the worker after it.
  auto work = [](std::shared_ptr<Run> shared, std::shared_ptr<Heartbeat> heart, unsigned id,
                 std::size_t first) {
    Run& state = *shared;
    std::function<Result(std::size_t)> step;
    try {
      step = state.make_worker(*heart);
    } catch (...) {
    }
    for (std::size_t i = first; i < state.steps; ++i) {
      {
        std::lock_guard lock(state.mutex);
        if (state.worker != id) return;
        state.current = i;
      }
      heart->beat();
      std::optional<Result> got;
      if (step) {
        try {
          got.emplace(step(i));
        } catch (...) {
        }
      }
      std::lock_guard lock(state.mutex);
      if (state.worker != id) return;
      state.results[i] = std::move(got);
    }
    {
      std::lock_guard lock(state.mutex);
      if (state.worker != id) return;
      state.done = true;
    }
    state.changed.notify_all();
  };
  // Called with the lock held. A worker that cannot be started leaves its
  // steps unanswered.
  auto start = [&work, &run](std::size_t first) {
    run->current = first;
    run->heartbeat = std::make_shared<Heartbeat>();
    try {
      std::thread(work, run, run->heartbeat, run->worker, first).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  };

  const auto deadline = std::chrono::steady_clock::now() + bounds.total;
  const auto poll =
      std::min<std::chrono::milliseconds>(bounds.stall / 4, std::chrono::milliseconds(250));
  std::unique_lock lock(run->mutex);
  if (steps == 0 || !start(0)) return std::vector<std::optional<Result>>(steps);
  while (!run->done && std::chrono::steady_clock::now() < deadline) {
    run->changed.wait_for(lock, poll);
    if (run->done || run->heartbeat->since_last() < bounds.stall) continue;
    // The current step is stuck: its worker is dropped, and the next step
    // starts in a new one.
    const std::size_t next = run->current + 1;
    ++run->worker;
    if (next >= steps || !start(next)) break;
  }
  ++run->worker;  // whatever still runs publishes nothing more
  return std::move(run->results);
}

}  // namespace kovatune
