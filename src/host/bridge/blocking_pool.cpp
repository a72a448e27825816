#include "host/bridge/blocking_pool.hpp"

#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace kovatune::host {

struct BlockingPool::State {
  struct Task {
    std::function<void()> run;
    Clock::time_point abandon_after;
  };

  std::mutex mutex;
  std::condition_variable wake;     // workers: a task or the stop
  std::condition_variable changed;  // destruction: a task ended or a worker left
  std::deque<Task> queue;
  std::multiset<Clock::time_point> running;  // abandon times of the tasks running
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;
};

BlockingPool::BlockingPool(std::size_t max_threads)
    : max_threads_(max_threads), state_(std::make_shared<State>()) {}

BlockingPool::~BlockingPool() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  s.stopping = true;
  s.queue.clear();
  s.wake.notify_all();
  // Done when every worker left is one whose task is past its abandon time.
  for (;;) {
    const auto now = Clock::now();
    const auto in_time = s.running.upper_bound(now);
    const auto overdue = static_cast<std::size_t>(std::distance(s.running.begin(), in_time));
    if (s.threads <= overdue) break;
    if (in_time == s.running.end() || *in_time == Clock::time_point::max()) {
      s.changed.wait(lock);
    } else {
      // A copy: the wait lets go of the lock, and the worker that ends may
      // erase the very element in_time points at.
      const Clock::time_point until = *in_time;
      s.changed.wait_until(lock, until);
    }
  }
}

bool BlockingPool::submit(std::function<void()> task, Clock::time_point abandon_after) {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  if (s.stopping) return false;
  s.queue.push_back({std::move(task), abandon_after});
  if (s.idle < s.queue.size() && s.threads < max_threads_) {
    try {
      std::thread([state = state_] { work(state); }).detach();
      ++s.threads;
    } catch (const std::system_error&) {
      if (s.threads == 0) {
        s.queue.pop_back();
        return false;
      }
      // The existing workers will get to it.
    }
  }
  lock.unlock();
  s.wake.notify_one();
  return true;
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->threads;
}

void BlockingPool::work(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::unique_lock lock(s.mutex);
  while (true) {
    ++s.idle;
    s.wake.wait(lock, [&s] { return s.stopping || !s.queue.empty(); });
    --s.idle;
    if (s.stopping) break;
    auto task = std::move(s.queue.front());
    s.queue.pop_front();
    const auto mark = s.running.insert(task.abandon_after);
    lock.unlock();
    task.run();
    task.run = nullptr;  // whatever the task holds is released outside the lock
    lock.lock();
    s.running.erase(mark);
    if (s.stopping) s.changed.notify_all();
  }
  --s.threads;
  s.changed.notify_all();
}

}  // namespace kovatune::host
