#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kovatune::host {

inline constexpr std::string_view kLinkRefused = "link nao permitido";

// The open_url body: nullopt when the system's URL handler was started,
// otherwise the failure text ("link nao permitido" or the system's error).
std::optional<std::string> open_url(std::string_view url);

}  // namespace kovatune::host
