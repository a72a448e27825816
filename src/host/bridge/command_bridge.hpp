#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

// Matches the six command names and runs their bodies on the right thread.
// Knows nothing about the web view or the bridge key; the shell checks the key
// before it calls handle().
class CommandBridge {
 public:
  explicit CommandBridge(probes::LiveState& live);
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
