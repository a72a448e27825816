#pragma once
// Small read-only helpers for procfs/sysfs style sources. Collectors take a
// root prefix so tests can point them at a fixture tree.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovatune::fs {

// Joins an absolute source path such as "/proc/stat" under `root` ("" or "/"
// mean the real system).
std::filesystem::path under(const std::filesystem::path& root, std::string_view absolute);

// Whole file, or nullopt when it cannot be read or is not a regular file (a
// FIFO, socket, device or terminal is never waited on). Reads at most `limit`
// bytes.
std::optional<std::string> read_file(const std::filesystem::path& path,
                                     std::size_t limit = 16u << 20);

// First line without its line break and surrounding ASCII white space.
std::optional<std::string> read_line(const std::filesystem::path& path);

// The first line parsed as a signed integer (decimal).
std::optional<std::int64_t> read_int(const std::filesystem::path& path);

}  // namespace kovatune::fs
