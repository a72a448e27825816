#pragma once
// A throw-away folder tree that stands in for "/" in scan tests.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kovatune::testing {

class FixtureTree {
 public:
  FixtureTree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kovatune-scan-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    root_ = tmpl;
  }
  ~FixtureTree() {
    std::error_code ec;
    // Locked folders must be opened again before they can be removed.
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
  std::filesystem::path path(std::string_view rel) const { return root_ / rel; }

  void dir(std::string_view rel) const { std::filesystem::create_directories(path(rel)); }
  void file(std::string_view rel, std::string_view content = "") const {
    std::filesystem::create_directories(path(rel).parent_path());
    std::ofstream(path(rel), std::ios::binary) << content;
  }
  // A sparse file of the given length.
  void sized(std::string_view rel, std::uintmax_t bytes) const {
    file(rel);
    std::filesystem::resize_file(path(rel), bytes);
  }
  void link(std::string_view rel, std::string_view target) const {
    std::filesystem::create_directories(path(rel).parent_path());
    std::filesystem::create_symlink(target, path(rel));
  }

 private:
  std::filesystem::path root_;
};

// Root reads through any permission; drop that power for the lifetime of the
// guard so an unreadable folder is unreadable in the test too.
class WithoutDacOverride {
 public:
  WithoutDacOverride() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutDacOverride() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutDacOverride(const WithoutDacOverride&) = delete;
  WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

}  // namespace kovatune::testing
