#pragma once
// Native hardware inventory for Linux: fills the PcInventory members from
// sysfs, procfs and SMBIOS with the display formats of the Windows script.
// Every source is read under a root prefix so tests can use fixture trees.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "common/file_system_space.hpp"
#include "common/json.hpp"

namespace kovatune::probes::inventory::linux_host {

struct VolumeSpace {
  std::uint64_t total = 0;      // bytes
  std::uint64_t available = 0;  // bytes an ordinary user can still write
};

// The two facts that do not come from files: the space of a mounted file
// system and the creation time of the root directory.
class FileSystemFacts {
 public:
  virtual ~FileSystemFacts() = default;
  virtual std::optional<VolumeSpace> space(const std::string& mount_point) const = 0;
  virtual std::optional<std::time_t> birth_time(const std::string& path) const = 0;
};

// statvfs/statx on the paths joined under a root.
class SystemFileSystemFacts final : public FileSystemFacts {
 public:
  // With `space_bound`, the statvfs calls of one inventory share that much
  // time (each still gets a moment): a volume that does not answer is left
  // out, and several such volumes cost the bound once, not once each.
  explicit SystemFileSystemFacts(
      std::filesystem::path root = {}, fs::StatvfsCall statvfs_call = ::statvfs,
      std::optional<std::chrono::milliseconds> space_bound = std::nullopt)
      : root_(std::move(root)), statvfs_(statvfs_call), space_bound_(space_bound) {}
  std::optional<VolumeSpace> space(const std::string& mount_point) const override;
  std::optional<std::time_t> birth_time(const std::string& path) const override;

 private:
  std::filesystem::path root_;
  fs::StatvfsCall statvfs_;
  std::optional<std::chrono::milliseconds> space_bound_;
  mutable std::optional<std::chrono::steady_clock::time_point> space_deadline_;
};

struct Sources {
  std::filesystem::path root;  // "" is the running system
  const FileSystemFacts* fs = nullptr;
  // Name to report instead of the kernel host name (COMPUTERNAME when set).
  std::optional<std::string> computer_name;
};

Json collect(const Sources& sources);

// The kernel host name under the root, trimmed; nullopt when unknown.
std::optional<std::string> kernel_host_name(const std::filesystem::path& root);
// MemTotal of /proc/meminfo in bytes; 0 when unknown.
std::uint64_t total_memory(const std::filesystem::path& root);

}  // namespace kovatune::probes::inventory::linux_host
