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

// What one source may read in all, so that thousands of files that each
// claim to be huge cannot add up to more than the source's share.
class ReadBudget {
 public:
  explicit ReadBudget(std::size_t bytes) : left_(bytes) {}
  std::size_t left() const { return left_; }
  void spend(std::size_t bytes) { left_ -= bytes < left_ ? bytes : left_; }

 private:
  std::size_t left_;
};

// A text file as read_file reads it, ending at its first NUL byte: no text
// format the probes parse holds one, and the holes of a sparse file read as
// zeros, so a file that claims a terabyte costs what it holds before its
// first hole. Read in growing chunks from 4 KiB, at most `limit` bytes and
// what is left of `budget` (nullopt once the budget is spent), which is
// charged with the text kept. `ended_at_nul` tells whether a NUL ended it.
std::optional<std::string> read_text(const std::filesystem::path& path, std::size_t limit,
                                     ReadBudget* budget = nullptr, bool* ended_at_nul = nullptr);

// First line without its line break and surrounding ASCII white space.
std::optional<std::string> read_line(const std::filesystem::path& path);

// The first line parsed as a signed integer (decimal).
std::optional<std::int64_t> read_int(const std::filesystem::path& path);

}  // namespace kovatune::fs
