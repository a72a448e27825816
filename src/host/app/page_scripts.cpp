/*
 * Joins the page-side scripts into one text: the bridge script with the run's key put in, the
 * drag-region script, and on Windows the resize-edge script, keyed too, each after a newline.
 */
#include <string>

#include "host/app/embedded_files.hpp"
#include "host/app/shell_backend.hpp"

namespace kovatune::host::app {

std::string page_script_with_key(const std::string& key) {
  static constexpr std::string_view kPlaceholder = "__KOVATUNE_BRIDGE_KEY__";
  const auto with_key = [&](std::string_view source) {
    std::string text(source);
    const auto at = text.find(kPlaceholder);
    // Only the first placeholder is replaced; a source without one is kept as it is.
    if (at != std::string::npos) text.replace(at, kPlaceholder.size(), key);
    return text;
  };
  std::string script = with_key(embedded::page_bridge_js);
  script += '\n';
  script += embedded::page_drag_regions_js;
#ifdef _WIN32
  // WebKitGTK's window keeps resize edges of its own around the view.
  script += '\n';
  script += with_key(embedded::page_resize_edges_js);
#endif
  return script;
}

}  // namespace kovatune::host::app
