#pragma once
// Windows system sampler: the pdh "% Idle Time" counter of all processors
// (query opened once and kept), GetSystemTimes when the counter gives no
// valid value, GlobalMemoryStatusEx, and the drive roots with
// GetDiskFreeSpaceExW.
#include <pdh.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "probes/live/sampler.hpp"

namespace kovatune::probes::windows_live {

class PdhSampler final : public SystemSampler {
 public:
  PdhSampler() = default;

  void refresh_cpu() override;
  void refresh_memory() override;
  float global_load() const override { return load_; }
  std::uint64_t total_memory() const override { return total_; }
  std::uint64_t available_memory() const override { return available_; }
  std::vector<std::string> list_volumes() override;
  std::optional<VolumeSpace> volume_space(const std::string& mount) override;

 private:
  struct QueryCloser {
    void operator()(PDH_HQUERY query) const { ::PdhCloseQuery(query); }
  };
  using Query = std::unique_ptr<std::remove_pointer_t<PDH_HQUERY>, QueryCloser>;

  bool open_query();
  std::optional<double> counter_load();
  std::optional<double> system_times_load();

  Query query_;
  PDH_HCOUNTER counter_ = nullptr;
  bool query_unavailable_ = false;
  bool collected_once_ = false;

  bool have_times_ = false;
  ULONGLONG idle_ = 0;
  ULONGLONG busy_and_idle_ = 0;

  float load_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t available_ = 0;

  // The roots of the latest listing as Windows spelled them, so a root whose
  // name did not survive the trip to UTF-8 can still be asked for its size.
  std::vector<std::wstring> roots_;
  std::vector<std::string> roots_utf8_;
};

}  // namespace kovatune::probes::windows_live
