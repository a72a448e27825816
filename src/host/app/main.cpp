// Process entry of the windowed app. The command line is ignored: everything
// is compiled in.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "host/app/app_config.hpp"
#include "host/app/page_protocol.hpp"
#include "host/app/shell_backend.hpp"
#include "host/bridge/command_bridge.hpp"
#include "probes/live/live_state.hpp"

int main() {
  using namespace kovatune;
  try {
    // The sampler exists (and has refreshed once) before the page can ask.
    probes::LiveState live;
    const std::string key = host::app::draw_bridge_key();
    host::CommandBridge bridge(live);

    auto shell = host::app::make_shell_backend();
    shell->build({&bridge, key, host::app::page_script_with_key(key)});
    const int status = shell->run();
    // The window is closed: end now. A command body still running on the
    // pool (a script may take many seconds) must not keep the process alive,
    // and its late answer has nowhere to go.
    std::fflush(nullptr);
    std::_Exit(status);
  } catch (const std::exception& e) {
    std::cerr << host::app::kStartupErrorPrefix << e.what() << std::endl;
    return 1;
  }
}
