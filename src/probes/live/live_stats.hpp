#pragma once
// The live_stats record: figures in, the nine-member object out. Shared by
// every platform; only the sampler underneath differs.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "probes/live/sampler.hpp"

namespace kovatune::probes {

struct LiveFigures {
  double load = 0;           // percent
  double ram_total = 0;      // bytes
  double ram_available = 0;  // bytes
  std::string drive;         // already upper-cased
  double disk_total = 0;     // bytes; 0 when no volume matched
  double disk_free = 0;      // bytes
};

// Bytes to gibibytes.
inline constexpr double kGiB = 1.0 / 1073741824.0;

// The nine members; numbers carry one decimal (halves away from zero) and a
// value that is not finite becomes null.
Json live_stats_record(const LiveFigures& figures);

// The drive to report: the SystemDrive value upper-cased, or the platform's
// default when the variable is absent or not valid Unicode.
std::string system_drive(const std::optional<std::string>& variable);

// Index of the system volume among mount paths: one whose upper-cased path
// equals the drive text wins (the Linux root "/"); otherwise the first whose
// upper-cased path begins with it ("C:" picks "C:\"). An empty drive text
// picks the first volume.
std::optional<std::size_t> pick_system_volume(const std::vector<std::string>& mounts,
                                              std::string_view drive);

// Steps of one sample after the lock is taken: refresh, read, pick, compute.
Json sample_live_stats(SystemSampler& sampler, const std::string& drive);

}  // namespace kovatune::probes
