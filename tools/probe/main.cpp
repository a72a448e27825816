// kovatune-probe COMMAND [JSON-ARGS]: runs one bridge command headless, the
// way the page's request would run it, and prints the answer.
//   success   -> the answer's JSON text on stdout, exit status 0
//   rejection -> the rejection text on stderr, exit status 1
//   bad usage -> a usage line on stderr, exit status 2
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "host/bridge/command_bridge.hpp"
#include "probes/live/live_state.hpp"

namespace {

constexpr std::string_view kUsage = "usage: kovatune-probe COMMAND [JSON-ARGS]\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string_view command = argv[1];
  const std::string_view args = argc == 3 ? std::string_view(argv[2]) : std::string_view("{}");
  if (kovatune::Json::parse(args, nullptr, false).is_discarded()) {
    std::cerr << "kovatune-probe: JSON-ARGS is not valid JSON\n" << kUsage;
    return 2;
  }

  kovatune::probes::LiveState live;
  std::promise<kovatune::host::BridgeAnswer> answer;
  auto arrived = answer.get_future();
  {
    kovatune::host::CommandBridge bridge(live);
    bridge.handle(command, args,
                  [&answer](kovatune::host::BridgeAnswer a) { answer.set_value(std::move(a)); });
    arrived.wait();
  }
  const auto result = arrived.get();
  if (result.ok) {
    std::cout << result.json << '\n';
    return 0;
  }
  // Rejections carry a JSON string; show its text.
  const auto text = kovatune::Json::parse(result.json, nullptr, false);
  std::cerr << (text.is_string() ? text.get<std::string>() : result.json) << '\n';
  return 1;
}
