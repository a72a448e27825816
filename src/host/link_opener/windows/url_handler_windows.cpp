#include <array>
#include <string>

#include "host/link_opener/link_opener.hpp"
#include "probes/runner/process.hpp"
#include "probes/runner/program_search.hpp"

namespace kovatune::host {

// rundll32 with url.dll's FileProtocolHandler opens a link with the handler
// registered for its scheme and shows no console window.
std::optional<std::string> launch_url_handler(std::string_view link) {
  const auto handler = probes::process::find_program("rundll32");
  if (!handler) return std::string(kHandlerNotFound);
  const std::array<std::string, 2> args{"url.dll,FileProtocolHandler", std::string(link)};
  return probes::process::start_detached(*handler, args);
}

}  // namespace kovatune::host
