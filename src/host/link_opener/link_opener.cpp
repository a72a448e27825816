#include "host/link_opener/link_opener.hpp"

namespace kovatune::host {
std::optional<std::string> open_url(std::string_view) { return std::string(kLinkRefused); }
}  // namespace kovatune::host
