/*
 * Implements the Windows sampler. refresh_cpu takes the load from a pdh idle-time query opened
 * lazily and kept, and also samples GetSystemTimes on every call so that figure can stand in
 * whenever the counter has no valid value. Memory comes from GlobalMemoryStatusEx. list_volumes
 * stores each drive root both in UTF-16 and in UTF-8, and volume_space maps a UTF-8 root back to
 * its UTF-16 spelling by position, so it answers only for roots of the latest listing.
 */
#include "probes/live/windows/pdh_sampler.hpp"

#include <pdhmsg.h>

#include <algorithm>
#include <cmath>

namespace kovatune::probes::windows_live {
namespace {

// English name, so the counter is found whatever the display language.
constexpr wchar_t kIdleCounter[] = L"\\Processor(_Total)\\% Idle Time";

// Joins the two 32-bit halves into one 64-bit count of 100 ns ticks.
ULONGLONG ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

double clamp_percent(double value) { return std::clamp(value, 0.0, 100.0); }

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string to_utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  // First call with no buffer returns the needed byte count; the second fills a string of exactly
  // that size.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

}  // namespace

bool PdhSampler::open_query() {
  // Once opened the query is reused; once marked unavailable it is never reopened.
  if (query_) return true;
  if (query_unavailable_) return false;
  PDH_HQUERY raw = nullptr;
  if (::PdhOpenQueryW(nullptr, 0, &raw) != ERROR_SUCCESS) {
    query_unavailable_ = true;
    return false;
  }
  // Owning the raw handle at once means a failed counter add closes the query on return.
  Query query(raw);
  PDH_HCOUNTER counter = nullptr;
  if (::PdhAddEnglishCounterW(query.get(), kIdleCounter, 0, &counter) != ERROR_SUCCESS) {
    // Not retried every second: a missing counter stays missing, and the
    // processor times below keep the load going.
    query_unavailable_ = true;
    return false;
  }
  query_ = std::move(query);
  counter_ = counter;
  return true;
}

std::optional<double> PdhSampler::counter_load() {
  if (!open_query()) return std::nullopt;
  if (::PdhCollectQueryData(query_.get()) != ERROR_SUCCESS) return std::nullopt;
  // A rate counter needs two collections before it has a value.
  const bool had_interval = collected_once_;
  collected_once_ = true;
  if (!had_interval) return std::nullopt;
  PDH_FMT_COUNTERVALUE value{};
  DWORD type = 0;
  if (::PdhGetFormattedCounterValue(counter_, PDH_FMT_DOUBLE, &type, &value) != ERROR_SUCCESS)
    return std::nullopt;
  if (value.CStatus != PDH_CSTATUS_VALID_DATA && value.CStatus != PDH_CSTATUS_NEW_DATA)
    return std::nullopt;
  if (!std::isfinite(value.doubleValue)) return std::nullopt;
  // Busy is 100 minus idle: an idle reading of 87.5 gives 12.5.
  return clamp_percent(100.0 - value.doubleValue);
}

std::optional<double> PdhSampler::system_times_load() {
  FILETIME idle{}, kernel{}, user{};
  if (!::GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
  // Kernel time includes idle time.
  const ULONGLONG idle_now = ticks(idle);
  // Since kernel time includes idle, kernel plus user is busy plus idle time.
  const ULONGLONG all_now = ticks(kernel) + ticks(user);
  std::optional<double> load;
  // Needs an earlier snapshot, a total that grew and idle that did not go backwards: total up by
  // 1000 ticks and idle up by 750 gives 25 percent.
  if (have_times_ && all_now > busy_and_idle_ && idle_now >= idle_) {
    const auto all = static_cast<double>(all_now - busy_and_idle_);
    const auto idle_delta = static_cast<double>(idle_now - idle_);
    load = clamp_percent(100.0 * (1.0 - idle_delta / all));
  }
  // The snapshot is stored even when no load was computed, so the next call has an interval.
  have_times_ = true;
  idle_ = idle_now;
  busy_and_idle_ = all_now;
  return load;
}

void PdhSampler::refresh_cpu() {
  const auto from_counter = counter_load();
  // Sampled on every refresh so the fallback always has an interval ready.
  const auto from_times = system_times_load();
  if (from_counter) {
    load_ = static_cast<float>(*from_counter);
  } else if (from_times) {
    load_ = static_cast<float>(*from_times);
  }
  // Otherwise (an empty interval) the previous load stands.
}

void PdhSampler::refresh_memory() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx requires dwLength to be set before the call.
  status.dwLength = sizeof status;
  if (::GlobalMemoryStatusEx(&status)) {
    total_ = status.ullTotalPhys;
    available_ = status.ullAvailPhys;
  } else {
    // On failure both figures go to 0, as SystemSampler documents for a system that gave none.
    total_ = 0;
    available_ = 0;
  }
}

std::vector<std::string> PdhSampler::list_volumes() {
  roots_.clear();
  roots_utf8_.clear();
  std::wstring buffer(256, L'\0');
  for (;;) {
    const DWORD length =
        ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    // A length below the buffer size means the strings fit; otherwise length is the size needed,
    // and the buffer grows by one for the terminator and the call is repeated.
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.assign(static_cast<std::size_t>(length) + 1, L'\0');
  }
  // "C:\<NUL>D:\<NUL>"
  for (std::size_t start = 0; start < buffer.size();) {
    const std::size_t end = buffer.find(L'\0', start);
    const std::size_t stop = end == std::wstring::npos ? buffer.size() : end;
    // Empty pieces, such as between a doubled terminator, are skipped.
    if (stop > start) {
      roots_.push_back(buffer.substr(start, stop - start));
      roots_utf8_.push_back(to_utf8(roots_.back()));
    }
    start = stop + 1;
  }
  return roots_utf8_;
}

std::optional<VolumeSpace> PdhSampler::volume_space(const std::string& mount) {
  // A mount not found in the latest listing gets nullopt.
  const auto it = std::find(roots_utf8_.begin(), roots_utf8_.end(), mount);
  if (it == roots_utf8_.end()) return std::nullopt;
  const std::wstring& root = roots_[static_cast<std::size_t>(it - roots_utf8_.begin())];
  // An empty removable drive must fail quietly, not raise "no disk" dialogs.
  DWORD previous_mode = 0;
  // SetThreadErrorMode returns nonzero on success, and the old mode is restored only in that case.
  const bool mode_set = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode) != 0;
  ULARGE_INTEGER available{}, total{}, free_total{};
  const BOOL ok = ::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free_total);
  if (mode_set) ::SetThreadErrorMode(previous_mode, nullptr);
  if (!ok) return std::nullopt;
  // free_total counts all free bytes on the volume, not the caller's quota-limited available
  // bytes.
  return VolumeSpace{static_cast<double>(total.QuadPart), static_cast<double>(free_total.QuadPart)};
}

}  // namespace kovatune::probes::windows_live
