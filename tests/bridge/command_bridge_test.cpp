/*
 * Exercises CommandBridge with the stub bodies that Recorder supplies. The tests check exact-name
 * routing, which commands answer before handle() returns, open_url's argument checks, fallback
 * answers for bodies that throw or overrun, the JSON form of answers, concurrency of blocking
 * bodies, and behaviour on destruction. The helper call() is used by most tests and records
 * whether the reply arrived synchronously and on which thread. One test covers BlockingPool's
 * growth, and a last one uses the real bodies built from a LiveState.
 */
#include "host/bridge/command_bridge.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/bridge/blocking_pool.hpp"
#include "probes/live/live_state.hpp"

namespace kovatune::host {
namespace {

using namespace std::chrono_literals;

// Bodies that name themselves, so a test sees which one ran.
struct Recorder {
  // Atomic because open_url may run on a thread other than the test's.
  std::atomic<int> open_url_calls{0};
  std::string last_url;

  CommandBodies bodies() {
    return CommandBodies{
        .sys_info =
            [] {
              return Json{{"body", "sys_info"}};
            },
        .games_list = [] { return Json::array({"games_list"}); },
        .scan_pc =
            [] {
              return Json{{"body", "scan_pc"}};
            },
        .live_slow =
            [] {
              return Json{{"body", "live_slow"}};
            },
        .live_stats =
            [] {
              return Json{{"cpu", 7}};
            },
        .open_url = [this](std::string_view url) -> std::optional<std::string> {
          ++open_url_calls;
          last_url = url;
          // The returned text is the refusal the bridge sends back with ok false; nullopt means
          // the URL was accepted.
          if (url == "file:///x") return "link nao permitido";
          return std::nullopt;
        },
    };
  }
};

struct Outcome {
  BridgeAnswer answer;
  bool synchronous = false;
  std::thread::id thread;
};

// Calls handle() and waits for the single answer.
Outcome call(CommandBridge& bridge, std::string_view name, std::string_view args = "") {
  std::promise<Outcome> promise;
  auto future = promise.get_future();
  std::atomic<int> replies{0};
  std::atomic<bool> returned{false};
  // The reply counts as synchronous when it arrives before handle() returns and returned is set.
  bridge.handle(name, args, [&](BridgeAnswer answer) {
    ++replies;
    promise.set_value({std::move(answer), !returned, std::this_thread::get_id()});
  });
  returned = true;
  if (future.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "no answer for " << name;
    // A default Outcome lets the test go on to fail its own expectations instead of crashing.
    return {};
  }
  auto outcome = future.get();
  // The short pause gives a duplicate reply time to arrive before the count of exactly one reply
  // is checked.
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(replies.load(), 1) << name;
  return outcome;
}

struct RouteCase {
  const char* name;
  std::string command;
  bool ok;
  const char* json;
};

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, NamesMatchByteForByte) {
  Recorder recorder;
  CommandBridge bridge(recorder.bodies());
  // A valid url is passed to every case, so open_url succeeds with "null" and the other commands
  // show they ignore it.
  const auto outcome = call(bridge, GetParam().command, R"({"url":"https://a.b"})");
  EXPECT_EQ(outcome.answer.ok, GetParam().ok);
  EXPECT_EQ(outcome.answer.json, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Routing,
    ::testing::Values(
        RouteCase{"sys_info", "sys_info", true, R"({"body":"sys_info"})"},
        RouteCase{"games_list", "games_list", true, R"(["games_list"])"},
        RouteCase{"scan_pc", "scan_pc", true, R"({"body":"scan_pc"})"},
        RouteCase{"live_slow", "live_slow", true, R"({"body":"live_slow"})"},
        RouteCase{"live_stats", "live_stats", true, R"({"cpu":7})"},
        RouteCase{"open_url", "open_url", true, "null"},
        RouteCase{"capital", "Live_stats", false, R"("command Live_stats not found")"},
        RouteCase{"hyphen", "sys-info", false, R"("command sys-info not found")"},
        RouteCase{"trailing_space", "open_url ", false, R"("command open_url  not found")"},
        RouteCase{"upper", "SCAN_PC", false, R"("command SCAN_PC not found")"},
        RouteCase{"short", "games_lis", false, R"("command games_lis not found")"},
        RouteCase{"long", "live_statss", false, R"("command live_statss not found")"},
        RouteCase{"empty", "", false, R"("command  not found")"},
        RouteCase{"embedded_nul", std::string("scan_pc\0", 8), false,
                  "\"command scan_pc\\u0000 not found\""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Bridge, SynchronousCommandsAndRejectionsAnswerBeforeHandleReturns) {
  Recorder recorder;
  CommandBridge bridge(recorder.bodies());
  // live_stats, open_url and an unknown name must all reply on the caller's thread before handle()
  // returns.
  for (const char* name : {"live_stats", "open_url", "nope"}) {
    EXPECT_TRUE(call(bridge, name, R"({"url":"https://a.b"})").synchronous) << name;
  }
  // The worker's answer may otherwise win the race with handle()'s return;
  // holding the body until then makes "answered later" a fact, not a timing.
  std::promise<void> handle_returned;
  auto released = handle_returned.get_future().share();
  auto bodies = recorder.bodies();
  // The body blocks until the test signals that handle() has returned, so only a deferred reply
  // can satisfy the checks below.
  bodies.live_slow = [released] {
    released.wait();
    return Json{{"body", "live_slow"}};
  };
  CommandBridge gated(std::move(bodies));
  std::promise<Outcome> answered;
  auto slow_future = answered.get_future();
  std::atomic<bool> returned{false};
  gated.handle("live_slow", "", [&](BridgeAnswer answer) {
    answered.set_value({std::move(answer), !returned, std::this_thread::get_id()});
  });
  returned = true;
  handle_returned.set_value();
  ASSERT_EQ(slow_future.wait_for(10s), std::future_status::ready);
  const auto slow = slow_future.get();
  EXPECT_FALSE(slow.synchronous);
  // The deferred answer comes from a worker thread, not from the caller.
  EXPECT_NE(slow.thread, std::this_thread::get_id());
}

TEST(Bridge, OpenUrlNeedsAStringUrlAndPassesItUnchanged) {
  Recorder recorder;
  CommandBridge bridge(recorder.bodies());
  for (const char* args :
       {"", "null", "{}", R"({"url":5})", R"({"url":null})", R"({"url":["https://a.b"]})",
        R"(["https://a.b"])", R"({"URL":"https://a.b"})", "{not json"}) {
    const auto outcome = call(bridge, "open_url", args);
    EXPECT_FALSE(outcome.answer.ok) << args;
    EXPECT_EQ(outcome.answer.json,
              R"("invalid args `url` for command `open_url`: expected a string")");
  }
  EXPECT_EQ(recorder.open_url_calls.load(), 0);

  // Extra keys are ignored, and the URL reaches the body with its surrounding spaces intact.
  const auto opened = call(bridge, "open_url", R"({"url":"  https://a.b ","x":1})");
  EXPECT_TRUE(opened.answer.ok);
  EXPECT_EQ(opened.answer.json, "null");
  EXPECT_EQ(recorder.last_url, "  https://a.b ");

  const auto refused = call(bridge, "open_url", R"({"url":"file:///x"})");
  EXPECT_FALSE(refused.answer.ok);
  EXPECT_EQ(refused.answer.json, R"("link nao permitido")");
}

TEST(Bridge, LiveStatsIgnoresArguments) {
  Recorder recorder;
  CommandBridge bridge(recorder.bodies());
  const auto bare = call(bridge, "live_stats").answer.json;
  // Any argument text, including invalid JSON, yields the same answer as no arguments.
  for (const char* args : {"null", R"({"cpu":99,"url":"x"})", "[1]", "{bad"}) {
    EXPECT_EQ(call(bridge, "live_stats", args).answer.json, bare) << args;
  }
}

TEST(Bridge, ThrowingBodiesAnswerTheirFallbacks) {
  const auto boom = []() -> Json { throw std::runtime_error("falhou"); };
  // Positional order follows Recorder's designated initializers: sys_info, games_list, scan_pc,
  // live_slow, live_stats, open_url.
  CommandBridge bridge(CommandBodies{boom, boom, boom, boom, [] { return Json(); },
                                     [](std::string_view) { return std::nullopt; }});
  const std::vector<std::pair<const char*, const char*>> cases{
      {"sys_info", "{}"}, {"games_list", "[]"}, {"scan_pc", "null"}, {"live_slow", "null"}};
  for (const auto& [name, fallback] : cases) {
    const auto outcome = call(bridge, name);
    EXPECT_TRUE(outcome.answer.ok) << name;
    EXPECT_EQ(outcome.answer.json, fallback) << name;
  }
}

TEST(Bridge, AnswersAreCompactSortedWithNonFiniteAsNull) {
  const auto record = [] {
    return Json{{"zeta", std::numeric_limits<double>::quiet_NaN()},
                {"alfa", Json::array({1.5, std::numeric_limits<double>::infinity(), -0.0})},
                {"meio", {{"b", "não detectado"}, {"a", nullptr}}}};
  };
  Recorder recorder;
  auto bodies = recorder.bodies();
  bodies.sys_info = record;
  bodies.live_stats = record;
  CommandBridge bridge(std::move(bodies));
  // Keys come out sorted with no white space, NaN and infinity become null, -0.0 keeps its sign,
  // and non-ASCII text is written as is.
  const std::string expected =
      R"({"alfa":[1.5,null,-0.0],"meio":{"a":null,"b":"não detectado"},"zeta":null})";
  EXPECT_EQ(call(bridge, "sys_info").answer.json, expected);
  EXPECT_EQ(call(bridge, "live_stats").answer.json, expected);
}

// Start-up calls three blocking bodies at once and live_slow keeps coming
// every five seconds; none may wait for another.
TEST(Bridge, BlockingBodiesRunSideBySide) {
  constexpr int kCalls = 6;
  std::mutex mutex;
  std::condition_variable all_in;
  int inside = 0;
  // Each body waits until all six are inside. Run one at a time, each would time out after 10 s
  // and answer "alone".
  const auto meet = [&]() -> Json {
    std::unique_lock lock(mutex);
    ++inside;
    all_in.notify_all();
    const bool met = all_in.wait_for(lock, 10s, [&] { return inside >= kCalls; });
    return met ? Json("met") : Json("alone");
  };
  CommandBridge bridge(CommandBodies{meet, meet, meet, meet, [] { return Json(); },
                                     [](std::string_view) { return std::nullopt; }});
  std::vector<std::future<Outcome>> outcomes;
  for (const char* name :
       {"sys_info", "games_list", "scan_pc", "live_slow", "live_slow", "live_slow"}) {
    outcomes.push_back(
        std::async(std::launch::async, [&bridge, name] { return call(bridge, name); }));
  }
  for (auto& outcome : outcomes) EXPECT_EQ(outcome.get().answer.json, R"("met")");
}

TEST(Bridge, DestructionWithBodiesRunningAndQueuedIsClean) {
  std::atomic<int> answered{0};
  {
    const auto slow = []() -> Json {
      std::this_thread::sleep_for(100ms);
      return Json::object();
    };
    CommandBridge bridge(CommandBodies{slow, slow, slow, slow, [] { return Json(); },
                                       [](std::string_view) { return std::nullopt; }});
    // Fifty 100 ms bodies are queued, so most are still waiting when the bridge leaves scope.
    for (int i = 0; i < 50; ++i) {
      bridge.handle("live_slow", "", [&answered](BridgeAnswer) { ++answered; });
    }
  }
  const int seen = answered.load();
  // The wait exceeds one body's 100 ms, so a late answer from a body still running would show up
  // in the count.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(answered.load(), seen) << "an answer arrived after destruction";
  EXPECT_LE(seen, 50);
}

// A body that never ends on its own: the page still gets the command's
// fallback within the bound, and the bridge goes away without waiting for it.
TEST(Bridge, OverrunningBodiesAnswerTheirFallbacksWithinTheBound) {
  struct Latch {
    std::mutex mutex;
    std::condition_variable released_cv;
    bool released = false;
    int running = 0;
  };
  const auto latch = std::make_shared<Latch>();
  // The bodies capture the shared latch by value, so its state lives as long as any body that is
  // still blocked.
  const auto stuck = [latch]() -> Json {
    std::unique_lock lock(latch->mutex);
    ++latch->running;
    latch->released_cv.notify_all();
    latch->released_cv.wait(lock, [&] { return latch->released; });
    --latch->running;
    return Json("late");
  };
  const std::vector<std::pair<const char*, const char*>> cases{
      {"sys_info", "{}"}, {"games_list", "[]"}, {"scan_pc", "null"}, {"live_slow", "null"}};
  std::atomic<int> answers_after{0};
  std::atomic<bool> destroyed{false};
  auto bridge = std::make_unique<CommandBridge>(
      CommandBodies{stuck, stuck, stuck, stuck, [] { return Json(); },
                    [](std::string_view) { return std::nullopt; }},
      200ms);
  for (const auto& [name, fallback] : cases) {
    const auto asked = std::chrono::steady_clock::now();
    const auto outcome = call(*bridge, name);
    EXPECT_TRUE(outcome.answer.ok) << name;
    EXPECT_EQ(outcome.answer.json, fallback) << name;
    // The fallback arrives no earlier than the bound, so the bridge did wait for the body first.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 200ms) << name;
  }
  // One more, still within its bound when the bridge goes: the bridge waits
  // for it until the bound at most.
  bridge->handle("scan_pc", "", [&](BridgeAnswer) {
    if (destroyed) ++answers_after;
  });
  {
    std::unique_lock lock(latch->mutex);
    // The four stuck bodies from the loop plus this scan_pc make five running.
    EXPECT_TRUE(latch->released_cv.wait_for(lock, 5s, [&] { return latch->running == 5; }));
  }
  auto gone = std::async(std::launch::async, [&] {
    bridge.reset();
    destroyed = true;
  });
  // Destruction must finish within 5 s while all five bodies are still blocked.
  const bool prompt = gone.wait_for(5s) == std::future_status::ready;
  EXPECT_TRUE(prompt) << "destruction waited for the overrunning bodies";
  {
    std::lock_guard lock(latch->mutex);
    // All five are still blocked, so destruction did not wait for them to end.
    EXPECT_EQ(latch->running, 5);
    latch->released = true;
  }
  latch->released_cv.notify_all();
  gone.wait();
  std::this_thread::sleep_for(300ms);
  // The last scan_pc body returns only after reset, and its reply must never reach the callback.
  EXPECT_EQ(answers_after.load(), 0) << "an answer arrived after destruction";
  std::lock_guard lock(latch->mutex);
  // All bodies return once the latch is released.
  EXPECT_EQ(latch->running, 0);
}

TEST(BlockingPoolTest, GrowsOnlyWhenNoWorkerIsIdle) {
  // Each task is submitted only after the previous one has finished, so an idle worker is always
  // available, and the count stays at 1 despite the limit of 4.
  BlockingPool pool(4);
  std::promise<void> done;
  ASSERT_TRUE(pool.submit([&done] { done.set_value(); }));
  done.get_future().wait();
  // The pause lets the worker get back to idle before the next submit.
  std::this_thread::sleep_for(20ms);
  for (int i = 0; i < 5; ++i) {
    std::promise<void> next;
    ASSERT_TRUE(pool.submit([&next] { next.set_value(); }));
    next.get_future().wait();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(pool.thread_count(), 1u);
}

TEST(Bridge, RealBodiesAnswerLiveStatsAndRefuseAFileLink) {
  probes::LiveState live;
  // Built from a LiveState rather than stubs, so the real open_url refuses a file URL with the
  // same text the stub uses.
  CommandBridge bridge(live);
  const auto stats = call(bridge, "live_stats");
  EXPECT_TRUE(stats.answer.ok);
  EXPECT_TRUE(Json::parse(stats.answer.json).is_object());
  const auto refused = call(bridge, "open_url", R"({"url":"file:///etc/passwd"})");
  EXPECT_FALSE(refused.answer.ok);
  EXPECT_EQ(refused.answer.json, R"("link nao permitido")");
}

}  // namespace
}  // namespace kovatune::host
