#include <string>

#include "host/app/embedded_files.hpp"
#include "host/app/shell_backend.hpp"

namespace kovatune::host::app {

std::string page_script_with_key(const std::string& key) {
  static constexpr std::string_view kPlaceholder = "__KOVATUNE_BRIDGE_KEY__";
  std::string script(embedded::page_bridge_js);
  const auto at = script.find(kPlaceholder);
  if (at != std::string::npos) script.replace(at, kPlaceholder.size(), key);
  script += '\n';
  script += embedded::page_drag_regions_js;
  return script;
}

}  // namespace kovatune::host::app
