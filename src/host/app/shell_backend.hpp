#pragma once
// The platform's window + web view shell. main() builds one, hands it what
// the page needs, and runs it; run() returns the process exit status once
// the window has closed.
#include <memory>
#include <stdexcept>
#include <string>

#include "host/bridge/command_bridge.hpp"

namespace kovatune::host::app {

// A start-up failure; its text follows "erro ao iniciar o app ...: ".
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ShellSetup {
  CommandBridge* bridge = nullptr;  // outlives the shell
  std::string bridge_key;
  std::string page_script;  // injected at document start, key already in
};

class ShellBackend {
 public:
  virtual ~ShellBackend() = default;
  // Creates the window and its web view; throws StartupError.
  virtual void build(const ShellSetup& setup) = 0;
  // Runs the event loop until the window closes; returns the exit status.
  virtual int run() = 0;
};

// The backend of the platform this binary was built for.
std::unique_ptr<ShellBackend> make_shell_backend();

// Page-side scripts (bridge, window operations, resized event, drag regions)
// with the key written into the bridge.
std::string page_script_with_key(const std::string& key);

}  // namespace kovatune::host::app
