// The Windows shell (WebView2) is not built yet; start-up fails with the
// program's start-up error instead of opening a half-working window.
#include "host/app/shell_backend.hpp"

namespace kovatune::host::app {
namespace {

class UnavailableShell final : public ShellBackend {
 public:
  void build(const ShellSetup&) override {
    throw StartupError("o shell WebView2 para Windows ainda não está disponível nesta versão");
  }
  int run() override { return 1; }
};

}  // namespace

std::unique_ptr<ShellBackend> make_shell_backend() { return std::make_unique<UnavailableShell>(); }

}  // namespace kovatune::host::app
