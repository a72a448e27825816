#pragma once
// Decoders for the two binary firmware sources: a monitor's EDID block and the
// SMBIOS structure table's memory devices (type 17).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovatune::probes::inventory::linux_host {

struct Edid {
  std::string maker_code;           // three letters, e.g. "DEL"
  std::optional<std::string> name;  // the monitor-name descriptor
  int width_cm = 0;
  int height_cm = 0;
  int preferred_width = 0;  // the first detailed timing
  int preferred_height = 0;
  double preferred_hz = 0;
};

// nullopt when the block is shorter than 128 bytes or lacks the EDID header.
std::optional<Edid> parse_edid(std::string_view bytes);

struct MemoryModule {
  std::uint64_t capacity = 0;  // bytes
  std::string bank_label;
  std::string device_locator;
  int memory_type = 0;  // SMBIOS code: 24 DDR3, 26 DDR4, 34 DDR5
  int speed = 0;        // rated, MT/s
  int configured_speed = 0;
};

// The installed modules (size known and non-zero) of an SMBIOS table.
std::vector<MemoryModule> parse_smbios_memory(std::string_view table);

}  // namespace kovatune::probes::inventory::linux_host
