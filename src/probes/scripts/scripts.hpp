#pragma once
#include <string_view>

// The embedded PowerShell scripts, byte for byte as stored in this folder.
namespace kovatune::embedded {
extern const std::string_view inventory_script;
extern const std::string_view games_script;
extern const std::string_view scan_script;
extern const std::string_view live_slow_script;
}  // namespace kovatune::embedded
