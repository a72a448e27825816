#pragma once
// The system sampler behind LiveState: what live_stats needs from the
// operating system, one implementation per platform.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovatune::probes {

struct VolumeSpace {
  double total_bytes = 0;
  double free_bytes = 0;
};

class SystemSampler {
 public:
  virtual ~SystemSampler() = default;

  // Load over the interval since the previous refresh; the first refresh only
  // sets the starting point.
  virtual void refresh_cpu() = 0;
  virtual void refresh_memory() = 0;

  // Percent, as of the latest refresh_cpu().
  virtual float global_load() const = 0;
  // Bytes, as of the latest refresh_memory(); both 0 when the system gave none.
  virtual std::uint64_t total_memory() const = 0;
  virtual std::uint64_t available_memory() const = 0;

  // Mount paths of the volumes mounted right now, in the system's order
  // ("C:\" on Windows, "/" or "/home" on Linux), as UTF-8.
  virtual std::vector<std::string> list_volumes() = 0;
  // Size and free bytes of one listed volume. Asked only for the volume that
  // is chosen, so a slow or dead mount elsewhere never stalls the sample.
  virtual std::optional<VolumeSpace> volume_space(const std::string& mount) = 0;
};

// The sampler of the platform this program was built for.
std::unique_ptr<SystemSampler> make_system_sampler();

// The drive shown when SystemDrive is absent or not valid Unicode:
// "C:" on Windows, "/" (the root file system) on Linux.
std::string default_system_drive();

// SystemDrive as UTF-8, or nullopt when absent or not valid Unicode.
std::optional<std::string> system_drive_variable();

// Upper-cases UTF-8 text by the platform's Unicode case tables.
std::string upper_case(std::string_view utf8);

}  // namespace kovatune::probes
