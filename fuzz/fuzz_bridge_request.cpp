// A bridge request is a command name and an arguments text, both chosen by
// the page. Exactly one answer per request; a body runs only for its own exact
// name; open_url gets the page's string unchanged and nothing else; a body
// that ends abnormally answers its command's fixed value.
//
// Input: first byte picks whether bodies throw, then "name\nargs".
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "check.hpp"
#include "common/json.hpp"
#include "host/bridge/command_bridge.hpp"

namespace {
using kovatune::Json;
using kovatune::host::BridgeAnswer;

constexpr std::array<std::string_view, 6> kNames{"sys_info",  "games_list", "scan_pc",
                                                 "live_slow", "live_stats", "open_url"};

std::mutex mutex;
std::condition_variable changed;
bool throwing = false;
std::string ran;                      // name of the body that ran, if any
std::optional<std::string> url_seen;  // what open_url's body was given
int answers = 0;
BridgeAnswer last;

Json body(std::string_view name, Json value) {
  bool fail = false;
  {
    std::lock_guard lock(mutex);
    ran = name;
    fail = throwing;
  }
  if (fail) throw std::runtime_error("body failed");
  return value;
}

kovatune::host::CommandBridge& bridge() {
  static kovatune::host::CommandBridge instance(kovatune::host::CommandBodies{
      .sys_info =
          [] {
            return body("sys_info", Json{{"host", "x"}});
          },
      .games_list = [] { return body("games_list", Json::array({1})); },
      .scan_pc =
          [] {
            return body("scan_pc", Json{{"checks", Json::array()}});
          },
      .live_slow =
          [] {
            return body("live_slow", Json{{"procs", 1}});
          },
      .live_stats =
          [] {
            return Json{{"cpuPct", 1}};
          },
      .open_url = [](std::string_view url) -> std::optional<std::string> {
        std::lock_guard lock(mutex);
        ran = "open_url";
        url_seen = std::string(url);
        return std::nullopt;
      },
  });
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto newline = rest.find('\n');
  const std::string_view name = rest.substr(0, newline);
  const std::string_view args = newline == std::string_view::npos ? "" : rest.substr(newline + 1);
  {
    std::lock_guard lock(mutex);
    throwing = (data[0] & 1) != 0;
    ran.clear();
    url_seen.reset();
    answers = 0;
  }
  bridge().handle(name, args, [](BridgeAnswer answer) {
    std::lock_guard lock(mutex);
    ++answers;
    last = std::move(answer);
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  FUZZ_CHECK(changed.wait_for(lock, std::chrono::seconds(10), [] { return answers > 0; }));
  // A second answer would follow right away from the same task.
  changed.wait_for(lock, std::chrono::milliseconds(1), [] { return answers > 1; });
  FUZZ_CHECK(answers == 1);

  bool known = false;
  for (const auto n : kNames) known = known || n == name;
  if (!known) {
    FUZZ_CHECK(!last.ok && ran.empty());
    FUZZ_CHECK(Json::parse(last.json, nullptr, false).is_string());
    return 0;
  }
  if (name == "live_stats") {
    FUZZ_CHECK(last.ok && last.json == R"({"cpuPct":1})");
    return 0;
  }
  if (name == "open_url") {
    const Json parsed = Json::parse(args, nullptr, false);
    const bool has_url =
        !args.empty() && parsed.is_object() && parsed.contains("url") && parsed["url"].is_string();
    if (!has_url) {
      FUZZ_CHECK(!last.ok && ran.empty() && !url_seen);
      return 0;
    }
    FUZZ_CHECK(last.ok && last.json == "null");
    FUZZ_CHECK(url_seen && *url_seen == parsed["url"].get<std::string>());
    return 0;
  }
  FUZZ_CHECK(last.ok && ran == name);
  const Json answer = Json::parse(last.json, nullptr, false);
  if (throwing) {
    if (name == "sys_info") FUZZ_CHECK(answer == Json::object());
    if (name == "games_list") FUZZ_CHECK(answer == Json::array());
    if (name == "scan_pc" || name == "live_slow") FUZZ_CHECK(answer.is_null());
  } else {
    FUZZ_CHECK(!answer.is_null());
  }
  return 0;
}
