#pragma once
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string_view>

#include "../support/fixture_tree.hpp"

namespace kovatune::testing {

// The shared tree under the short names the scan tests use.
class ScanTree : public FixtureTree {
 public:
  void dir(std::string_view rel) const { mkdir(rel); }
  void file(std::string_view rel, std::string_view content = "") const { write(rel, content); }
  void link(std::string_view rel, std::string_view target) const { symlink(target, rel); }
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
