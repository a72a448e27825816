/*
 * Turns a sampler's readings into the nine-member live_stats JSON record. sample_live_stats
 * refreshes the processor load and then the memory, reads both, lists the volumes and picks the
 * system one, and asks only that volume for its space. live_stats_record then converts bytes to
 * gibibytes and derives the two percentages.
 */
#include "probes/live/live_stats.hpp"

#include <algorithm>
#include <cmath>

#include "common/text.hpp"

namespace kovatune::probes {
namespace {

Json finite_or_null(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

Json one_decimal(double value) { return finite_or_null(text::round1_half_away(value)); }

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

Json live_stats_record(const LiveFigures& f) {
  // Clamped at 0 so available memory above the total never yields a negative used figure.
  const double used = std::max(f.ram_total - f.ram_available, 0.0);
  // Rounds to tenths of a percent: 6 GiB used of 16 gives 0.375, times 1000 is 375, divided by 10
  // is 37.5. A zero total gives 0.
  const double ram_pct =
      f.ram_total != 0 ? text::round_half_away(used / f.ram_total * 1000) / 10 : 0.0;
  // Free 25 of 100 bytes gives 0.75 used, 750, then 75.0; a disk_total of 0 (no volume matched)
  // gives 0.
  const double disk_pct =
      f.disk_total > 0 ? text::round_half_away((1 - f.disk_free / f.disk_total) * 1000) / 10 : 0.0;
  return Json{
      {"cpu", one_decimal(f.load)},
      {"ramTotalGB", one_decimal(f.ram_total * kGiB)},
      {"ramUsoGB", one_decimal(used * kGiB)},
      {"ramLivreGB", one_decimal(f.ram_available * kGiB)},
      {"ramPct", finite_or_null(ram_pct)},
      {"discoLetra", f.drive},
      {"discoPct", finite_or_null(disk_pct)},
      {"discoLivreGB", one_decimal(f.disk_free * kGiB)},
      {"discoTotalGB", one_decimal(f.disk_total * kGiB)},
  };
}

std::string system_drive(const std::optional<std::string>& variable) {
  return upper_case(variable ? *variable : default_system_drive());
}

std::optional<std::size_t> pick_system_volume(const std::vector<std::string>& mounts,
                                              std::string_view drive) {
  std::optional<std::size_t> first_prefix;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    // Sanitized and upper-cased so the comparison matches the drive text, which system_drive has
    // already upper-cased.
    const std::string path = upper_case(text::sanitize_utf8(mounts[i]));
    if (path == drive) return i;
    // An exact match wins even after a prefix match: with drive "/" and mounts {"/boot", "/"} the
    // loop returns 1.
    if (!first_prefix && starts_with(path, drive)) first_prefix = i;
  }
  return first_prefix;
}

Json sample_live_stats(SystemSampler& sampler, const std::string& drive) {
  sampler.refresh_cpu();
  sampler.refresh_memory();
  LiveFigures figures;
  figures.load = static_cast<double>(sampler.global_load());
  figures.ram_total = static_cast<double>(sampler.total_memory());
  figures.ram_available = static_cast<double>(sampler.available_memory());
  figures.drive = drive;
  const std::vector<std::string> mounts = sampler.list_volumes();
  if (const auto index = pick_system_volume(mounts, drive)) {
    if (const auto space = sampler.volume_space(mounts[*index])) {
      figures.disk_total = space->total_bytes;
      figures.disk_free = space->free_bytes;
    }
  }
  return live_stats_record(figures);
}

}  // namespace kovatune::probes
