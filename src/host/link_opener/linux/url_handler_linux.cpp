/*
 * Opens a link on Linux by starting xdg-open, located through find_program, detached, with the
 * link as its only argument; a missing xdg-open gives the not-found text.
 */
#include <array>
#include <string>

#include "host/link_opener/link_opener.hpp"
#include "probes/runner/process.hpp"
#include "probes/runner/program_search.hpp"

namespace kovatune::host {

std::optional<std::string> launch_url_handler(std::string_view link) {
  const auto handler = probes::process::find_program("xdg-open");
  if (!handler) return std::string(kHandlerNotFound);
  const std::array<std::string, 1> args{std::string(link)};
  return probes::process::start_detached(*handler, args);
}

}  // namespace kovatune::host
