#pragma once
// The slow live sample read natively on Linux: clock, graphics load,
// processes and threads, from procfs and sysfs under a root prefix.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "common/json.hpp"

namespace kovatune::probes::linux_live {

// CPU numbers of a sysfs list such as "0-3,6,8-9"; empty when malformed.
std::vector<unsigned> parse_cpu_list(std::string_view text);

// Mean current clock of the online processors in MHz, halves to even: from
// cpufreq's scaling_cur_freq where it exists, else the "cpu MHz" lines of
// /proc/cpuinfo. nullopt when neither gives a clock above 0.
std::optional<std::int64_t> cpu_mhz(const std::filesystem::path& root);

// Sum of the DRM cards' gpu_busy_percent, at most 100; nullopt when no card
// exposes it.
std::optional<std::int64_t> gpu_busy_percent(const std::filesystem::path& root);

struct TaskCounts {
  std::optional<std::int64_t> procs;
  std::optional<std::int64_t> threads;
};
// Processes listed in /proc and the sum of their thread counts.
TaskCounts count_tasks(const std::filesystem::path& root);

// {cpuMhz, gpuPct, procs, threads}, each null when its source is missing;
// null as a whole only when none could be read.
Json read_slow_sample(const std::filesystem::path& root);

}  // namespace kovatune::probes::linux_live
