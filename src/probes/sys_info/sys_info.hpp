#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/json.hpp"

namespace kovatune::probes {

// Command body of sys_info: a PcInventory object ({} when nothing is known).
Json sys_info();

// What the native side knows for the members the raw inventory may lack.
struct InventoryFillSources {
  // The computer name; nullopt when unset, empty or not valid Unicode.
  std::optional<std::string> computer_name;
  // Total physical memory in bytes; 0 when unknown.
  std::uint64_t total_physical_memory = 0;
  // The registered feature-update name as read (e.g. "23H2"); nullopt when
  // the value is missing, unreadable or of another type.
  std::optional<std::string> display_version;
};

// Turns the platform's raw inventory into the answer: a non-object becomes
// {}, then host, ramTotal and the feature-update name are filled in where
// missing and the four list members are made lists.
Json complete_inventory(Json raw, const InventoryFillSources& sources);

namespace platform {
// The raw inventory of this platform (script output or native collector).
Json raw_inventory();
InventoryFillSources fill_sources();
}  // namespace platform

}  // namespace kovatune::probes
