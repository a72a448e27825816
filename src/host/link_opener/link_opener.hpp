#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kovatune::host {

inline constexpr std::string_view kLinkRefused = "link nao permitido";
inline constexpr std::string_view kHandlerNotFound = "program not found";
inline constexpr std::size_t kMaxLinkBytes = 30000;

// The link as it will be handed over (trimmed of Unicode White_Space), or
// nullopt when it must be refused: empty, not one of the web, WhatsApp or
// Discord prefixes (byte for byte), longer than 30000 bytes, or holding a
// NUL byte, which no process argument can carry.
std::optional<std::string_view> allowed_link(std::string_view url);

// The open_url body: nullopt when the system's URL handler was started,
// otherwise the failure text ("link nao permitido" or the system's error).
std::optional<std::string> open_url(std::string_view url);

// Starts the platform's URL handler with `link` without waiting for it;
// nullopt on success, else "program not found" or the system's error text.
std::optional<std::string> launch_url_handler(std::string_view link);

}  // namespace kovatune::host
