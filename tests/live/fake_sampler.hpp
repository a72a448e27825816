/*
 * A SystemSampler whose readings are public fields the test sets directly. refresh_cpu only counts
 * its calls, and refresh_memory throws when throw_on_memory is set, so tests can observe when
 * refreshes happen and how failures are handled.
 */
#pragma once
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "probes/live/sampler.hpp"

namespace kovatune::probes::live_test {

// A sampler whose figures the test sets directly.
struct FakeSampler final : SystemSampler {
  float load = 0;
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  std::vector<std::string> mounts;
  std::map<std::string, VolumeSpace> spaces;
  // Read by the LiveState tests to see how many CPU refreshes construction and each sample cause.
  int cpu_refreshes = 0;
  bool throw_on_memory = false;

  void refresh_cpu() override { ++cpu_refreshes; }
  void refresh_memory() override {
    if (throw_on_memory) throw std::runtime_error("memory figures unavailable");
  }
  float global_load() const override { return load; }
  std::uint64_t total_memory() const override { return total; }
  std::uint64_t available_memory() const override { return available; }
  std::vector<std::string> list_volumes() override { return mounts; }
  // A mount missing from spaces gives nullopt, as if its space could not be read.
  std::optional<VolumeSpace> volume_space(const std::string& mount) override {
    const auto it = spaces.find(mount);
    if (it == spaces.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace kovatune::probes::live_test
