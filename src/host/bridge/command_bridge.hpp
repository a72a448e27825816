#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "probes/runner/script_runner.hpp"

namespace kovatune::probes {
class LiveState;
}

namespace kovatune::host {

// One answer to one page request: success carries JSON text, failure carries
// JSON text too (always a string for these commands).
struct BridgeAnswer {
  bool ok = false;
  std::string json;
};

// Called exactly once per request; asynchronous commands call it from a
// worker thread, so the shell must hop back to its UI thread itself.
using ReplyFn = std::function<void(BridgeAnswer)>;

// The six command bodies. The program uses standard_bodies(); tests put
// their own in to see what the bridge does around a body.
struct CommandBodies {
  std::function<Json()> sys_info;
  std::function<Json()> games_list;
  std::function<Json()> scan_pc;
  std::function<Json()> live_slow;
  std::function<Json()> live_stats;
  // nullopt when the link was handed to the system, else the failure text.
  std::function<std::optional<std::string>(std::string_view url)> open_url;
};

// The real probe bodies; live_stats samples `live`, which must outlive them.
CommandBodies standard_bodies(probes::LiveState& live);

// Matches the six command names and runs their bodies on the right thread.
// Knows nothing about the web view or the bridge key; the shell checks the key
// before it calls handle().
//
// An asynchronous command answers within `body_bound` of its request, the
// bound a script run has: a body still running then is answered for with the
// command's fallback and left to end on its own.
class CommandBridge {
 public:
  static constexpr std::chrono::milliseconds kBodyBound = probes::kScriptTimeBound;

  explicit CommandBridge(probes::LiveState& live);
  explicit CommandBridge(CommandBodies bodies, std::chrono::milliseconds body_bound = kBodyBound);
  // Waits for bodies already running, each until its bound at most; a body
  // still running after that is abandoned. Answers of requests still waiting
  // for a worker, and of abandoned bodies, are dropped, never delivered after
  // destruction.
  ~CommandBridge();
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // args_json is the page's arguments object as JSON text ("" or "null" mean
  // none). Replies exactly once: now for live_stats, open_url and every
  // rejection; later from the blocking pool for the four data commands.
  void handle(std::string_view name, std::string_view args_json, ReplyFn reply);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kovatune::host
