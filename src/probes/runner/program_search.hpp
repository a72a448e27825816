#pragma once
// Finding a program given by bare name. The order of folders is fixed: the
// program's own folder, the platform's system folders, then the search path.
// The current directory is never searched, not even through an empty or
// relative search-path entry.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kovatune::probes::process {

// Folders to search, in order. Empty and relative entries of `path_value`
// are dropped (they would name the current directory); on Windows an entry
// may be wrapped in double quotes.
// The search path is taken in the platform's native characters (UTF-16 on
// Windows) so that no code-page conversion can mangle a folder name.
using NativeStringView = std::basic_string_view<std::filesystem::path::value_type>;
std::vector<std::filesystem::path> search_folders(
    const std::filesystem::path& own_folder, std::span<const std::filesystem::path> system_folders,
    NativeStringView path_value, std::filesystem::path::value_type separator);

// First folder holding `file_name` for which `usable` is true.
std::optional<std::filesystem::path> find_in_folders(
    std::span<const std::filesystem::path> folders, std::string_view file_name,
    const std::function<bool(const std::filesystem::path&)>& usable);

// The platform search: on Linux the own folder then PATH (an executable
// regular file); on Windows `.exe` is appended and the system and Windows
// folders come before PATH.
std::optional<std::filesystem::path> find_program(std::string_view bare_name);

}  // namespace kovatune::probes::process
