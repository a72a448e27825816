// Page messages are posted by script running in the web view. Only a message
// with the run's key may become a command or a window operation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "check.hpp"
#include "common/json.hpp"
#include "host/app/page_protocol.hpp"

namespace {
constexpr std::string_view kKey =
    "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovatune::host::app;
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  const PageRequest request = parse_page_message(message, kKey);
  if (std::holds_alternative<Refusal>(request)) {
    FUZZ_CHECK(!std::get<Refusal>(request).reason.empty());
    return 0;
  }
  // Accepted: the message is one JSON object carrying exactly this key.
  const kovatune::Json msg = kovatune::Json::parse(message, nullptr, false);
  FUZZ_CHECK(msg.is_object());
  FUZZ_CHECK(msg.contains("key") && msg["key"].is_string() && msg["key"] == kKey);
  if (const auto* invoke = std::get_if<InvokeRequest>(&request)) {
    FUZZ_CHECK(msg["op"] == "invoke" && msg["command"] == invoke->command);
    if (!invoke->args_json.empty()) {
      const kovatune::Json args = kovatune::Json::parse(invoke->args_json, nullptr, false);
      FUZZ_CHECK(!args.is_discarded());
      FUZZ_CHECK(args == msg["args"]);
    }
  } else {
    FUZZ_CHECK(msg["op"] == "window");
    FUZZ_CHECK(window_op_from_name(msg["action"].get<std::string>()).has_value());
  }
  // A different key of the same length must never be accepted.
  std::string other(kKey);
  other[0] = other[0] == '0' ? '1' : '0';
  FUZZ_CHECK(std::holds_alternative<Refusal>(parse_page_message(message, other)));
  // The reply envelope the page unpacks stays one JSON document.
  FUZZ_CHECK(!kovatune::Json::parse(reply_envelope(true, kovatune::to_wire(msg)), nullptr, false)
                  .is_discarded());
  return 0;
}
