/*
 * Screens a link and, when it is allowed, passes it to the platform's URL handler; open_url
 * returns the refusal text itself and otherwise whatever launch_url_handler reports.
 */
#include "host/link_opener/link_opener.hpp"

#include <array>

#include "common/text.hpp"

namespace kovatune::host {

std::optional<std::string_view> allowed_link(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kPrefixes{"https://", "http://",
                                                             "whatsapp:", "discord:"};
  // The length limit and the prefixes are checked on the trimmed text, and the returned view still
  // points into the caller's url.
  const std::string_view link = text::trim_unicode_white_space(url);
  if (link.empty() || link.size() > kMaxLinkBytes) return std::nullopt;
  if (link.find('\0') != std::string_view::npos) return std::nullopt;
  for (const auto prefix : kPrefixes) {
    if (link.starts_with(prefix)) return link;
  }
  return std::nullopt;
}

std::optional<std::string> open_url(std::string_view url) {
  const auto link = allowed_link(url);
  if (!link) return std::string(kLinkRefused);
  return launch_url_handler(*link);
}

}  // namespace kovatune::host
