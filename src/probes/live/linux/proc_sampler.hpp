#pragma once
// Linux system sampler: /proc/stat, /proc/meminfo, /proc/self/mountinfo and
// statvfs. The three proc files stay open and are re-read from their start, which
// makes the kernel regenerate them; that saves an open and close per sample.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system_space.hpp"
#include "probes/live/sampler.hpp"

namespace kovatune::probes::linux_live {

// Owns one file descriptor; -1 when none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Aggregate jiffies of the first "cpu" line of /proc/stat.
struct CpuTimes {
  // user nice system idle iowait irq softirq steal; guest time is already
  // inside user and nice, so it is left out.
  std::array<std::uint64_t, 8> fields{};
};

std::optional<CpuTimes> parse_cpu_line(std::string_view proc_stat);

// Load in percent between two snapshots, or nullopt when no jiffy passed.
// iowait counts as idle: the processor had nothing to run, as the Windows
// idle-time counter sees it. Steal counts as busy. A counter that went
// backwards (iowait may, on some kernels) contributes nothing.
std::optional<double> load_between(const CpuTimes& before, const CpuTimes& after);

struct MemoryFigures {
  std::uint64_t total = 0;
  std::uint64_t available = 0;
};
// MemTotal and MemAvailable in bytes; nullopt unless both are present.
std::optional<MemoryFigures> parse_meminfo(std::string_view meminfo);

// Mount points of a mountinfo text, in its order, escapes decoded.
std::vector<std::string> parse_mount_points(std::string_view mountinfo);

class ProcSampler final : public SystemSampler {
 public:
  // `root` prefixes every source path; empty means the real system.
  explicit ProcSampler(std::filesystem::path root = {}, fs::StatvfsCall statvfs_call = ::statvfs);

  void refresh_cpu() override;
  void refresh_memory() override;
  float global_load() const override { return load_; }
  std::uint64_t total_memory() const override { return memory_.total; }
  std::uint64_t available_memory() const override { return memory_.available; }
  std::vector<std::string> list_volumes() override;
  std::optional<VolumeSpace> volume_space(const std::string& mount) override;

 private:
  // The file from its start into buffer_ (whole, or up to its first line
  // break), reopening the source if needed.
  std::optional<std::string_view> reread(UniqueFd& fd, std::string_view source,
                                         bool first_line_only);

  std::filesystem::path root_;
  fs::StatvfsCall statvfs_;
  UniqueFd stat_fd_;
  UniqueFd meminfo_fd_;
  UniqueFd mountinfo_fd_;
  // The kernel flags a mount table change on the open mountinfo descriptor
  // (POLLPRI), so the parsed list is reused until then. Only procfs does
  // that; any other source is read every time.
  std::vector<std::string> mounts_;
  bool mounts_cached_ = false;
  std::string buffer_;
  std::optional<CpuTimes> previous_;
  // An empty interval (two refreshes within one clock tick) or an unreadable
  // /proc/stat keeps the load of the previous refresh.
  float load_ = 0;
  MemoryFigures memory_;
};

}  // namespace kovatune::probes::linux_live
