#pragma once
// Calls into file systems that may never answer. A request to a network
// share or a FUSE server that is gone blocks in the kernel with no way to
// cancel it, so the only bound a caller can keep is to make the call in a
// thread of its own and stop waiting: the thread is left behind, holding
// only what it was given, and ends if the call ever returns.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace kovatune::fs {

// The result of `call()`, or nullopt when it took longer than `bound` or no
// thread could be started. `call` is moved into the thread, so it must own
// everything it uses.
template <class F>
auto within(std::chrono::milliseconds bound, F call) -> std::optional<std::invoke_result_t<F&>> {
  using Result = std::invoke_result_t<F&>;
  struct Call {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result> result;
  };
  auto shared = std::make_shared<Call>();
  try {
    std::thread([shared, call = std::move(call)]() mutable {
      Result result = call();
      {
        std::lock_guard lock(shared->mutex);
        shared->result.emplace(std::move(result));
      }
      shared->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::unique_lock lock(shared->mutex);
  if (!shared->done.wait_for(lock, bound, [&] { return shared->result.has_value(); })) {
    return std::nullopt;
  }
  return std::move(shared->result);
}

}  // namespace kovatune::fs
