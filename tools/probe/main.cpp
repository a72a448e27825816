// kovatune-probe COMMAND [JSON-ARGS]: runs one bridge command headless, the
// way the page's request would run it, and prints the answer.
//   success   -> the answer's JSON text on stdout, exit status 0
//   rejection -> the rejection text on stderr, exit status 1
//   bad usage -> a usage line on stderr, exit status 2
//   the answer could not be written (stdout closed, disk full)
//             -> a line saying so on stderr, exit status 3
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "host/bridge/command_bridge.hpp"
#include "probes/live/live_state.hpp"

namespace {

constexpr std::string_view kUsage = "usage: kovatune-probe COMMAND [JSON-ARGS]\n";

// The whole text and its flush, or false with errno kept.
bool write_all(std::FILE* to, const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
  return std::fflush(to) == 0 && written && !std::ferror(to);
}

// A body the bridge stopped waiting for may still be running: the process
// ends here, without running the destructors of what that body might use.
[[noreturn]] void finish(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

int answer_status(const kovatune::host::BridgeAnswer& result) {
  if (result.ok) {
    if (write_all(stdout, result.json + '\n')) return 0;
    const int error = errno;
    std::cerr << "kovatune-probe: the answer could not be written"
              << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
    return 3;
  }
  // Rejections carry a JSON string; show its text.
  const auto text = kovatune::Json::parse(result.json, nullptr, false);
  std::cerr << (text.is_string() ? text.get<std::string>() : result.json) << '\n';
  return 1;
}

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
  finish(answer_status(arrived.get()));
}
