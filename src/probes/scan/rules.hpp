#pragma once
// Pass rules and missing-value semantics shared by the Windows scan script and
// the native Linux scan. The script's comparisons follow PowerShell: a missing
// value is neither equal to, nor greater or smaller than, any number, so an
// equality or minimum rule fails on it while a "not equal" rule passes.
#include <cstdint>
#include <optional>

#include "common/text.hpp"

namespace kovatune::probes::scan_rules {

using Value = std::optional<std::int64_t>;

constexpr bool equals(Value v, std::int64_t want) { return v.has_value() && *v == want; }
constexpr bool not_equals(Value v, std::int64_t unwanted) {
  return !v.has_value() || *v != unwanted;
}
constexpr bool at_least(Value v, std::int64_t min) { return v.has_value() && *v >= min; }
// "present, and as an integer at most max": missing fails.
constexpr bool at_most(Value v, std::int64_t max) { return v.has_value() && *v <= max; }
// A service or daemon that is absent is not running, so the rule passes.
constexpr bool not_running(bool running) { return !running; }

constexpr bool few_processes(std::int64_t count) { return count <= 140; }
constexpr bool few_temp_files(std::int64_t count) { return count < 200; }
constexpr bool few_startup_entries(std::int64_t count) { return count <= 3; }
constexpr bool some_startup_entries(std::int64_t count) { return count <= 6; }
constexpr bool enough_memory_modules(std::int64_t count) { return count >= 2; }

// Percentage of memory in use; 0 when the total is unknown, so the check
// passes rather than blaming the PC for an unreadable source.
constexpr double memory_in_use_percent(double total, double available) {
  return total > 0 ? 100.0 * (1.0 - available / total) : 0.0;
}
constexpr bool memory_load_ok(double percent_in_use) { return percent_in_use < 60.0; }

// Only meaningful when size > 0; callers emit no check otherwise.
constexpr bool enough_free_space(double free_bytes, double size_bytes) {
  return free_bytes / size_bytes >= 0.2;
}

// Total size of the temporary files in MB, a tie going to the even number as
// the script's [math]::Round does.
inline std::int64_t temp_mb(std::uint64_t bytes) {
  return static_cast<std::int64_t>(text::round_half_even(static_cast<double>(bytes) / 1048576.0));
}

}  // namespace kovatune::probes::scan_rules
