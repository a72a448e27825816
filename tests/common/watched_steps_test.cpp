/*
 * Tests run_watched, which runs a number of steps through a worker made by a factory and returns
 * one optional result per step, empty for a step that threw or was given up. The factory receives
 * a Heartbeat that steps beat while working; a step silent longer than the stall bound is given up
 * and a new worker is made for the steps after it. The table cases check results, elapsed time and
 * the number of workers made; a separate test shows the total bound ends even a step that keeps
 * beating.
 */
#include "common/watched_steps.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kovatune {
namespace {

using namespace std::chrono_literals;

// A gate a stuck step waits at until the test ends, the way a call into a
// file system without a server waits until the process ends.
struct Gate {
  // Held through a shared_ptr, so a step still waiting after run_watched has returned keeps the
  // gate alive until release.
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return open; });
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    cv.notify_all();
  }
};

enum class Kind { kQuick, kStuck, kThrows, kSlowButBeating };

struct Case {
  const char* what;
  std::vector<Kind> steps;
  // Empty where a step is lost; otherwise step i gives 10 * i, e.g. step 2 gives 20.
  std::vector<std::optional<int>> expected;  // step i answers 10 * i
  std::chrono::milliseconds at_most;         // generous: the machine may be busy
};

class WatchedSteps : public ::testing::TestWithParam<Case> {};

TEST_P(WatchedSteps, KeepsEveryFinishedStep) {
  const Case& c = GetParam();
  auto gate = std::make_shared<Gate>();
  const WatchBounds bounds{.stall = 300ms, .total = 3s};
  // Counts factory calls, which is one per worker; held by shared_ptr because a worker can still
  // be running after run_watched returns.
  const auto workers = std::make_shared<std::atomic<int>>(0);
  const auto started = std::chrono::steady_clock::now();
  auto got = run_watched<int>(
      c.steps.size(),
      [&c, gate, workers](Heartbeat& heart) {
        ++*workers;
        // Each step beats the heart of the worker that runs it, captured by reference from the
        // factory call.
        return std::function<int(std::size_t)>([&c, gate, &heart](std::size_t i) {
          switch (c.steps[i]) {
            case Kind::kQuick:
              break;
            case Kind::kStuck:
              gate->wait();
              break;
            case Kind::kThrows:
              throw std::runtime_error("unreadable");
            case Kind::kSlowButBeating:
              // Three times the stall bound, beating all along.
              for (int n = 0; n < 45; ++n) {
                std::this_thread::sleep_for(20ms);
                heart.beat();
              }
              break;
          }
          return static_cast<int>(10 * i);
        });
      },
      bounds);
  const auto took = std::chrono::steady_clock::now() - started;
  // Released after the timing, so every stuck step is still blocked while run_watched answers.
  gate->release();
  EXPECT_EQ(got, c.expected);
  EXPECT_LT(took, c.at_most);
  // A new worker for each stuck step, and only then.
  int stuck = 0;
  for (Kind k : c.steps) stuck += k == Kind::kStuck ? 1 : 0;
  // For Stuck, Quick, Stuck: two stuck steps, but the last leaves no steps for a new worker, so 1
  // + 2 - 1 = 2 workers.
  EXPECT_EQ(*workers, 1 + stuck - (c.steps.back() == Kind::kStuck ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchedSteps,
    ::testing::Values(
        Case{"all quick", {Kind::kQuick, Kind::kQuick, Kind::kQuick}, {0, 10, 20}, 2s},
        Case{"a stuck step loses only itself",
             {Kind::kQuick, Kind::kStuck, Kind::kQuick},
             {0, std::nullopt, 20},
             2500ms},
        Case{"two stuck steps, the last one stuck",
             {Kind::kStuck, Kind::kQuick, Kind::kStuck},
             {std::nullopt, 10, std::nullopt},
             2900ms},
        Case{"a step that throws",
             {Kind::kQuick, Kind::kThrows, Kind::kQuick},
             {0, std::nullopt, 20},
             2s},
        Case{"slow but beating is kept", {Kind::kSlowButBeating, Kind::kQuick}, {0, 10}, 2900ms}));

// The overall bound holds even for a step that never stalls.
TEST(WatchedStepsBound, AnswersWithinTheTotal) {
  const auto started = std::chrono::steady_clock::now();
  auto got = run_watched<int>(2,
                              [](Heartbeat& heart) {
                                return std::function<int(std::size_t)>([&heart](std::size_t i) {
                                  if (i == 0) return 7;
                                  // 500 times 20 ms is 10 s of beating; the 600 ms total ends the
                                  // run anyway, so step 1 gives nothing while step 0 keeps its 7.
                                  for (int n = 0; n < 500; ++n) {  // 10 s, beating
                                    std::this_thread::sleep_for(20ms);
                                    heart.beat();
                                  }
                                  return 8;
                                });
                              },
                              {.stall = 300ms, .total = 600ms});
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(got, (std::vector<std::optional<int>>{7, std::nullopt}));
}

}  // namespace
}  // namespace kovatune
