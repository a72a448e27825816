#pragma once
// A throw-away folder that stands in for "/" (or a home) in collector tests.
// Paths are given as the collector sees them ("/proc/stat"); a leading "/" is
// optional. Everything is removed with the object.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kovatune::testing {

class FixtureTree {
 public:
  FixtureTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovatune-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~FixtureTree() {
    std::error_code ec;
    // Folders a test locked must be opened again before they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ec);
    }
    std::filesystem::remove_all(root_, ec);
  }
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  const std::filesystem::path& root() const { return root_; }

  std::filesystem::path path(std::string_view at) const {
    return root_ / std::filesystem::path(at).relative_path();
  }

  // Writes (or rewrites in place) one file, creating its folders.
  void write(std::string_view at, std::string_view content = "") const {
    const auto p = path(at);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  void mkdir(std::string_view at) const { std::filesystem::create_directories(path(at)); }

  // A symbolic link at `at` holding `target` as written (relative or not).
  void symlink(std::string_view target, std::string_view at) const {
    const auto p = path(at);
    std::filesystem::create_directories(p.parent_path());
    std::filesystem::create_symlink(target, p);
  }

  // A sparse file of the given length.
  void sized(std::string_view at, std::uintmax_t bytes) const {
    write(at);
    std::filesystem::resize_file(path(at), bytes);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace kovatune::testing
