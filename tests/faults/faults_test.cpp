// Every failure of a data command must reach the page as a neutral answer,
// and live_stats must keep answering at once while the failures play out.
//
// On Linux the four data commands are native, so their script path is wired
// here the way the Windows build wires it (run_script over the embedded
// script, then the same portable body rules), and a fake `powershell` on
// PATH plays the failing interpreter. The bridge, the runner, the process
// layer and the body rules are the real ones.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/json.hpp"
#include "host/bridge/command_bridge.hpp"
#include "host/link_opener/link_opener.hpp"
#include "probes/games/games_list.hpp"
#include "probes/live/live_state.hpp"
#include "probes/runner/script_runner.hpp"
#include "probes/scan/scan_pc.hpp"
#include "probes/scripts/scripts.hpp"
#include "probes/sys_info/sys_info.hpp"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kovatune::Json;
using kovatune::host::BridgeAnswer;
using kovatune::host::CommandBodies;
using kovatune::host::CommandBridge;
namespace probes = kovatune::probes;
namespace embedded = kovatune::embedded;

// Short, so a hanging interpreter costs seconds here; the program's own bound
// is probes::kScriptTimeBound.
constexpr auto kBound = 3s;

// A folder that is the only entry of PATH, optionally holding a fake
// `powershell` (a /bin/sh script).
class FakeInterpreter {
 public:
  explicit FakeInterpreter(const std::string& body) {
    std::string pattern = (fs::temp_directory_path() / "kovatune-faults-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    if (!body.empty()) {
      const fs::path program = dir_ / "powershell";
      std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
      ::chmod(program.c_str(), 0755);
    }
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    // The fake needs sleep, printf, cat: keep the system folders after it.
    ::setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  ~FakeInterpreter() {
    ::setenv("PATH", old_path_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  fs::path dir_;
  std::string old_path_;
};

// The command bodies as the Windows build has them: script first, then the
// body's own rules. live_stats and open_url are the real ones.
CommandBodies script_bodies(probes::LiveState& live) {
  return CommandBodies{
      .sys_info =
          [] {
            return probes::complete_inventory(
                probes::run_script(embedded::inventory_script, kBound),
                probes::platform::fill_sources());
          },
      .games_list =
          [] {
            return probes::games_list_from(
                [] { return probes::run_script(embedded::games_script, kBound); });
          },
      .scan_pc =
          [] {
            return probes::scan_pc_body(
                [] { return probes::run_script(embedded::scan_script, kBound); });
          },
      .live_slow = [] { return probes::run_script(embedded::live_slow_script, kBound); },
      .live_stats = [&live] { return probes::live_stats(live); },
      .open_url = [](std::string_view url) { return kovatune::host::open_url(url); },
  };
}

CommandBodies throwing_bodies(probes::LiveState& live) {
  auto bodies = script_bodies(live);
  const auto fail = []() -> Json { throw std::runtime_error("body ended abnormally"); };
  bodies.sys_info = fail;
  bodies.games_list = fail;
  bodies.scan_pc = fail;
  bodies.live_slow = fail;
  return bodies;
}

// Plays the main thread: sends the asynchronous calls (each at its own
// moment), then calls live_stats every 250 ms until every call has answered.
struct Outcome {
  std::vector<BridgeAnswer> answers;  // in the order the calls were sent
  std::vector<std::chrono::milliseconds> answered_after;
  int live_stats_answers = 0;
  std::chrono::microseconds slowest_live_stats{0};
  bool live_stats_all_ok = true;
};

struct Call {
  std::string name;
  std::chrono::milliseconds send_at{0};
};

Outcome run(CommandBridge& bridge, const std::vector<Call>& calls,
            std::chrono::seconds limit = 30s) {
  // Shared with the replies, so one arriving after a failed wait lands safely.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<BridgeAnswer> answers;
    std::vector<std::chrono::milliseconds> answered_after;
    std::vector<bool> done;
  };
  auto state = std::make_shared<State>();
  state->answers.resize(calls.size());
  state->answered_after.resize(calls.size());
  state->done.resize(calls.size(), false);
  Outcome out;
  const auto start = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  auto all_done = [&] {
    std::lock_guard lock(state->mutex);
    for (bool d : state->done)
      if (!d) return false;
    return true;
  };
  auto next_tick = start;
  while (std::chrono::steady_clock::now() - start < limit) {
    const auto now = std::chrono::steady_clock::now();
    for (; sent < calls.size() && now - start >= calls[sent].send_at; ++sent) {
      const std::size_t i = sent;
      bridge.handle(calls[i].name, "{}", [state, start, i](BridgeAnswer answer) {
        std::lock_guard lock(state->mutex);
        state->answers[i] = std::move(answer);
        state->answered_after[i] = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        state->done[i] = true;
        state->changed.notify_all();
      });
    }
    if (sent == calls.size() && all_done()) break;
    if (now >= next_tick) {
      // Synchronous: the answer must be there when handle() returns.
      bool answered = false;
      const auto before = std::chrono::steady_clock::now();
      bridge.handle("live_stats", "", [&](BridgeAnswer a) {
        answered = true;
        const Json s = Json::parse(a.json, nullptr, false);
        out.live_stats_all_ok = out.live_stats_all_ok && a.ok && s.is_object() &&
                                s.contains("ramTotalGB") && s["ramTotalGB"].is_number();
      });
      const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - before);
      out.slowest_live_stats = std::max(out.slowest_live_stats, took);
      out.live_stats_all_ok = out.live_stats_all_ok && answered;
      ++out.live_stats_answers;
      next_tick += 250ms;
    }
    std::unique_lock lock(state->mutex);
    state->changed.wait_for(lock, 20ms);
  }
  EXPECT_TRUE(all_done()) << "a call never answered";
  std::lock_guard lock(state->mutex);
  out.answers = state->answers;
  out.answered_after = state->answered_after;
  return out;
}

Json value_of(const BridgeAnswer& a) {
  EXPECT_TRUE(a.ok) << a.json;
  return Json::parse(a.json, nullptr, false);
}

// What sys_info answers when the script gave nothing: the native fill only.
void expect_native_fill_only(const Json& inventory) {
  ASSERT_TRUE(inventory.is_object()) << inventory;
  const std::set<std::string> allowed{"host",    "ramTotal",  "windows", "disco",
                                      "volumes", "monitores", "rede"};
  for (const auto& [key, value] : inventory.items()) {
    EXPECT_TRUE(allowed.count(key)) << "unexpected member " << key;
  }
  for (const char* list : {"disco", "volumes", "monitores", "rede"}) {
    EXPECT_EQ(inventory.value(list, Json()), Json::array()) << list;
  }
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  EXPECT_EQ(inventory.value("host", Json()), Json(name));
  EXPECT_TRUE(inventory.contains("ramTotal"));
}

const std::vector<Call> kStartUp{{"sys_info"}, {"games_list"}, {"scan_pc"}, {"live_slow"}};

void expect_neutral(const Outcome& out) {
  expect_native_fill_only(value_of(out.answers[0]));
  EXPECT_EQ(value_of(out.answers[1]), Json::array());
  EXPECT_EQ(value_of(out.answers[2]), Json(nullptr));
  EXPECT_EQ(value_of(out.answers[3]), Json(nullptr));
  EXPECT_TRUE(out.live_stats_all_ok);
  EXPECT_GE(out.live_stats_answers, 1);
  EXPECT_LT(out.slowest_live_stats, 500ms);
}

struct FailingInterpreter {
  const char* what;
  const char* body;  // "" = no interpreter at all
};

class InterpreterFaults : public ::testing::TestWithParam<FailingInterpreter> {};

TEST_P(InterpreterFaults, EveryCommandAnswersItsNeutralValue) {
  FakeInterpreter fake(GetParam().body);
  probes::LiveState live;
  CommandBridge bridge(script_bodies(live));
  expect_neutral(run(bridge, kStartUp));
}

INSTANTIATE_TEST_SUITE_P(
    Table, InterpreterFaults,
    ::testing::Values(FailingInterpreter{"missing", ""},
                      FailingInterpreter{"prints_nothing", "exit 0"},
                      FailingInterpreter{"garbage", "echo 'PS> garbage {not json'; echo '[1, 2'"},
                      FailingInterpreter{"json_then_text", "echo '{\"host\":\"x\"}'; echo 'Done.'"},
                      FailingInterpreter{"json_on_stderr_only",
                                         "echo '{\"host\":\"x\"}' >&2; exit 1"},
                      FailingInterpreter{"killed_by_a_signal", "kill -SEGV $$"},
                      FailingInterpreter{"binary_noise", "head -c 4096 /dev/urandom | tr -d '{['"}),
    [](const auto& case_info) { return std::string(case_info.param.what); });

TEST(Faults, HangingInterpreterIsBoundedAndLeavesNoProcess) {
  const std::string marker = std::to_string(900000 + ::getpid() % 90000);
  // The script's own child would keep the pipes open: the whole group must go.
  FakeInterpreter fake("sleep " + marker + " & sleep " + marker + "; wait");
  probes::LiveState live;
  CommandBridge bridge(script_bodies(live));
  const auto start = std::chrono::steady_clock::now();
  const Outcome out = run(bridge, kStartUp);
  const auto took = std::chrono::steady_clock::now() - start;
  expect_neutral(out);
  EXPECT_LT(took, kBound + 5s);
  // All four ran side by side, so the whole lot took about one bound.
  EXPECT_GE(out.live_stats_answers, 8);
  std::this_thread::sleep_for(200ms);
  int left = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), {});
    if (cmdline.find("sleep") != std::string::npos && cmdline.find(marker) != std::string::npos)
      ++left;
  }
  EXPECT_EQ(left, 0) << "sleep " << marker << " outlived the bound";
}

TEST(Faults, BodiesThatEndAbnormallyAnswerTheFixedFallbacks) {
  probes::LiveState live;
  CommandBridge bridge(throwing_bodies(live));
  const Outcome out = run(bridge, kStartUp);
  EXPECT_EQ(value_of(out.answers[0]), Json::object());
  EXPECT_EQ(value_of(out.answers[1]), Json::array());
  EXPECT_EQ(value_of(out.answers[2]), Json(nullptr));
  EXPECT_EQ(value_of(out.answers[3]), Json(nullptr));
  EXPECT_TRUE(out.live_stats_all_ok);
}

TEST(Faults, LiveSlowAskedAgainWhileTheFirstIsStillRunning) {
  // Each run takes 2 s and reports its own process id.
  FakeInterpreter fake("sleep 2; printf '{\"procs\":%s}\\n' $$");
  probes::LiveState live;
  CommandBridge bridge(script_bodies(live));
  const Outcome out =
      run(bridge, {{"live_slow", 0ms}, {"live_slow", 1000ms}, {"live_slow", 1500ms}});
  const Json a = value_of(out.answers[0]), b = value_of(out.answers[1]),
             c = value_of(out.answers[2]);
  ASSERT_TRUE(a.is_object() && b.is_object() && c.is_object()) << a << b << c;
  EXPECT_NE(a["procs"], b["procs"]);
  EXPECT_NE(b["procs"], c["procs"]);
  // The later calls did not wait for the first: each took about its own 2 s.
  EXPECT_LT(out.answered_after[1] - 1000ms, 3500ms);
  EXPECT_LT(out.answered_after[2] - 1500ms, 3500ms);
  EXPECT_GE(out.live_stats_answers, 8);
  EXPECT_TRUE(out.live_stats_all_ok);
  EXPECT_LT(out.slowest_live_stats, 500ms);
}

TEST(Faults, ValidOutputAfterAFailingExitCodeIsStillUsed) {
  FakeInterpreter fake(
      "printf '\\357\\273\\277WARNING: x\\n{\"host\":\"from-script\",\"rede\":{\"nome\":\"eth0\"},"
      "\"checks\":{\"id\":1}}\\n\\n'; exit 1");
  probes::LiveState live;
  CommandBridge bridge(script_bodies(live));
  const Outcome out = run(bridge, {{"sys_info"}, {"scan_pc"}});
  const Json inventory = value_of(out.answers[0]);
  EXPECT_EQ(inventory["host"], "from-script");
  EXPECT_EQ(inventory["rede"], Json::array({Json{{"nome", "eth0"}}}));
  EXPECT_EQ(inventory["disco"], Json::array());
  const Json scan = value_of(out.answers[1]);
  ASSERT_TRUE(scan.is_object()) << scan;
  EXPECT_EQ(scan["checks"], Json::array({Json{{"id", 1}}}));
}

}  // namespace
