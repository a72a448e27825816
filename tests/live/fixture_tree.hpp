#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kovatune::probes::live_test {

// A throw-away directory standing in for "/", removed with the object.
class FixtureTree {
 public:
  FixtureTree() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kovatune-live-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~FixtureTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Writes (or rewrites in place) one file below the root.
  void write(std::string_view absolute, std::string_view content) const {
    const auto path = root_ / std::filesystem::path(absolute).relative_path();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }

  void mkdir(std::string_view absolute) const {
    std::filesystem::create_directories(root_ / std::filesystem::path(absolute).relative_path());
  }

 private:
  std::filesystem::path root_;
};

}  // namespace kovatune::probes::live_test
