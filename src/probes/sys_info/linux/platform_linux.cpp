#include <cstdlib>

#include "common/text.hpp"
#include "probes/sys_info/linux/collector.hpp"
#include "probes/sys_info/sys_info.hpp"

namespace kovatune::probes::platform {
namespace {

// COMPUTERNAME is the name Windows tools report; a Linux user may set it to
// override the kernel host name, otherwise the kernel's name is used.
std::optional<std::string> computer_name() {
  if (const char* env = std::getenv("COMPUTERNAME")) {
    const std::string value(env);
    if (!value.empty() && text::sanitize_utf8(value) == value) return value;
  }
  return inventory::linux_host::kernel_host_name({});
}

}  // namespace

Json raw_inventory() {
  // A volume whose disk is gone (an ntfs-3g mount without its device) may
  // never answer statvfs; it is left out rather than holding the answer.
  const inventory::linux_host::SystemFileSystemFacts facts({}, ::statvfs,
                                                           std::chrono::milliseconds(1500));
  return inventory::linux_host::collect({{}, &facts, computer_name()});
}

InventoryFillSources fill_sources() {
  // Linux has no registered feature-update name.
  return {computer_name(), inventory::linux_host::total_memory({}), std::nullopt};
}

}  // namespace kovatune::probes::platform
