/*
 * Builds the sys_info answer from the platform's raw inventory and fill sources. host, ramTotal
 * and the feature-update name are filled only where they are missing, the four list members are
 * passed through ensure_list, and control characters are stripped. Any exception along the way
 * yields an empty object.
 */
#include "probes/sys_info/sys_info.hpp"

#include <string_view>

#include "common/report_text.hpp"
#include "common/text.hpp"
#include "probes/runner/script_runner.hpp"

namespace kovatune::probes {
namespace {

// Absent, null, or text that is blank: the member still needs a value.
bool missing_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  // A string of only Unicode white space counts as missing, but any other non-null value, such as
  // a number, counts as present and is kept.
  if (it == object.end() || it->is_null()) return true;
  return it->is_string() &&
         text::trim_unicode_white_space(it->get_ref<const std::string&>()).empty();
}

std::string whole_gigabytes(std::uint64_t bytes) {
  // Divides by 2^30 and rounds half away from zero: 17179869184 bytes gives "16 GB", and 1.5 GiB
  // gives "2 GB".
  const double gib = static_cast<double>(bytes) / 1073741824.0;
  return std::to_string(static_cast<std::uint64_t>(text::round_half_away(gib))) + " GB";
}

void fill_feature_update(Json& inventory, const std::string& version) {
  if (text::trim_unicode_white_space(version).empty()) return;
  const auto it = inventory.find("windows");
  // A non-empty windows string gets the version appended once: "Windows 11 Pro" with "23H2"
  // becomes "Windows 11 Pro 23H2", and a string already containing it is left alone. An absent,
  // empty or non-string value is replaced with "Windows " plus the version.
  if (it != inventory.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
    const auto& current = it->get_ref<const std::string&>();
    if (current.find(version) == std::string::npos) inventory["windows"] = current + " " + version;
    return;
  }
  inventory["windows"] = "Windows " + version;
}

}  // namespace

Json complete_inventory(Json raw, const InventoryFillSources& sources) {
  // A raw value that is not an object is discarded, not merged, so the answer is always an object.
  Json inventory = raw.is_object() ? std::move(raw) : Json::object();

  if (missing_text(inventory, "host")) {
    inventory["host"] = sources.computer_name ? Json(*sources.computer_name) : Json(nullptr);
  }
  if (missing_text(inventory, "ramTotal")) {
    inventory["ramTotal"] = sources.total_physical_memory == 0
                                ? Json(nullptr)
                                : Json(whole_gigabytes(sources.total_physical_memory));
  }
  if (sources.display_version) fill_feature_update(inventory, *sources.display_version);
  for (const char* list : {"disco", "volumes", "monitores", "rede"}) ensure_list(inventory, list);
  return inventory;
}

Json sys_info() {
  try {
    Json inventory = complete_inventory(platform::raw_inventory(), platform::fill_sources());
    // Stripping runs after completion, so the values filled in from the sources are cleaned too.
    text::strip_controls_in(inventory);
    return inventory;
  } catch (...) {
    // A body that ends abnormally answers the empty object.
    return Json::object();
  }
}

}  // namespace kovatune::probes
