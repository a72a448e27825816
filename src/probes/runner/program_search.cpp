/*
 * Builds an ordered list of absolute folders from the own folder, the system folders and a
 * separator-split search path, then probes each folder for a file name with a predicate supplied
 * by the caller. kQuote is converted to the native character type so that it compares correctly
 * against both char and wchar_t entries.
 */
#include "probes/runner/program_search.hpp"

namespace kovatune::probes::process {
namespace {
constexpr auto kQuote = static_cast<std::filesystem::path::value_type>('"');
}  // namespace

std::vector<std::filesystem::path> search_folders(
    const std::filesystem::path& own_folder, std::span<const std::filesystem::path> system_folders,
    NativeStringView path_value, std::filesystem::path::value_type separator) {
  std::vector<std::filesystem::path> folders;
  // Empty and relative folders are dropped, so "." or "bin" is never searched.
  const auto add = [&](const std::filesystem::path& folder) {
    if (!folder.empty() && folder.is_absolute()) folders.push_back(folder);
  };
  add(own_folder);
  for (const auto& folder : system_folders) add(folder);
  // Example with ':' and "/usr/bin::bin": "/usr/bin" is kept, the empty entry is skipped and "bin"
  // is dropped as relative. A trailing separator yields one final empty entry, which is skipped.
  while (true) {
    const auto cut = path_value.find(separator);
    NativeStringView entry = path_value.substr(0, cut);
    // Quotes are stripped only when they stand at both ends; a lone '"' is too short to strip and
    // is dropped as relative.
    if (entry.size() >= 2 && entry.front() == kQuote && entry.back() == kQuote) {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (!entry.empty()) add(std::filesystem::path(entry));
    if (cut == NativeStringView::npos) break;
    path_value.remove_prefix(cut + 1);
  }
  return folders;
}

std::optional<std::filesystem::path> find_in_folders(
    std::span<const std::filesystem::path> folders, std::string_view file_name,
    const std::function<bool(const std::filesystem::path&)>& usable) {
  // The first folder whose candidate passes usable wins, so the order set by search_folders
  // decides the result.
  for (const auto& folder : folders) {
    auto candidate = folder / std::filesystem::path(file_name);
    if (usable(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace kovatune::probes::process
