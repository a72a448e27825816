#pragma once
// Windows command-line writing, kept portable so it is tested on every
// platform. The child decodes it with CommandLineToArgvW (or the C runtime's
// equivalent), so each argument must come back byte for byte.
#include <span>
#include <string>
#include <string_view>

namespace kovatune::probes::process {

// One argument: quoted when it holds a space or a tab or is empty; a double
// quote becomes \" and the backslashes right before a quote (or before the
// closing quote) are doubled. Other backslashes stay single.
std::string quote_windows_argument(std::string_view arg);

// The program name always in double quotes, then each argument after one
// space, written by quote_windows_argument.
std::string windows_command_line(std::string_view program, std::span<const std::string> args);

}  // namespace kovatune::probes::process
