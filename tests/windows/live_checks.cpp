// live_stats on Windows under Wine. The pdh "% Idle Time" counter does not
// exist there, so the processor load comes from the GetSystemTimes fallback;
// memory and the system volume must agree with the system's own figures.
#include <cmath>
#include <string>

#include "check.hpp"
#include "probes/live/live_state.hpp"
#include "probes/live/windows/pdh_sampler.hpp"

namespace {
using namespace kovatune;
using namespace kovatune::wine_checks;
using kovatune::Json;

// Rounds a byte count to tenths of a GiB (1073741824 = 2^30), the precision the checks below
// expect from live_stats: 8589934592 bytes gives 8.0, and 3758096384 gives 3.5.
double gb1(double bytes) { return std::round(bytes / 1073741824.0 * 10) / 10; }

// A member that is missing or not a number fails the check here instead of making get<double>
// throw.
bool close_to(const Json& value, double want, double tolerance) {
  return value.is_number() && std::fabs(value.get<double>() - want) <= tolerance;
}

// Busy-waits on the tick counter. The volatile sink keeps the loop from being optimised away, so
// the interval really uses the processor.
void spin(int ms) {
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(ms);
  volatile unsigned long long sink = 0;
  while (GetTickCount64() < until) sink = sink + 1;
}

}  // namespace

int wmain() {
  Checks checks("live_stats");

  // Does this system have the counter? Only noted: either way a load comes.
  {
    PDH_HQUERY query = nullptr;
    PDH_HCOUNTER counter = nullptr;
    // The status of PdhAddEnglishCounterW is only written to the log. The query is closed only if
    // PdhOpenQueryW handed one back.
    PdhOpenQueryW(nullptr, 0, &query);
    const PDH_STATUS status =
        PdhAddEnglishCounterW(query, L"\\Processor(_Total)\\% Idle Time", 0, &counter);
    char text[64];
    std::snprintf(text, sizeof text, "pdh %% Idle Time: status 0x%08lX",
                  static_cast<unsigned long>(status));
    checks.note(text);
    if (query != nullptr) PdhCloseQuery(query);
  }

  probes::windows_live::PdhSampler sampler;
  // The two refreshes bracket a 300 ms busy interval. The check below expects a load above zero,
  // so the load has to come from that interval.
  sampler.refresh_cpu();
  spin(300);
  sampler.refresh_cpu();
  const float load = sampler.global_load();
  checks.expect(std::isfinite(load) && load >= 0 && load <= 100, "processor load in 0..100",
                std::to_string(load));
  checks.expect(load > 0, "a busy interval shows some load", std::to_string(load));

  // With SystemDrive removed, live_stats has to fall back to a default letter, and the check
  // further down expects "C:".
  set_env(L"SystemDrive", std::nullopt);
  probes::LiveState state;
  spin(200);
  Json stats = probes::live_stats(state);
  checks.expect(stats.size() == 9, "nine members", stats.dump());
  checks.expect(stats.value("cpu", Json()).is_number(), "cpu is a number", stats.dump());

  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);
  const auto total = static_cast<double>(memory.ullTotalPhys);
  const auto available = static_cast<double>(memory.ullAvailPhys);
  // Total memory must match to the tenth, because it does not change. Available memory moves
  // between the two reads, so it gets 0.3 GB of slack, and the used share gets 3 percentage
  // points, compared unrounded.
  checks.expect(close_to(stats["ramTotalGB"], gb1(total), 0.001), "ramTotalGB = GlobalMemoryStatusEx",
                stats.dump());
  checks.expect(close_to(stats["ramLivreGB"], gb1(available), 0.3), "ramLivreGB ~ available",
                stats.dump());
  checks.expect(close_to(stats["ramPct"], (total - available) / total * 100, 3), "ramPct ~ used share",
                stats.dump());
  checks.expect(stats.value("discoLetra", "") == "C:", "no SystemDrive: C:", stats.dump());

  ULARGE_INTEGER avail{}, size{}, free_bytes{};
  // The first output is the space available to the caller, the second the volume size and the
  // third the total free bytes. discoLivreGB is compared with the third.
  GetDiskFreeSpaceExW(L"C:\\", &avail, &size, &free_bytes);
  checks.expect(close_to(stats["discoTotalGB"], gb1(static_cast<double>(size.QuadPart)), 0.001),
                "discoTotalGB = GetDiskFreeSpaceExW(C:\\)", stats.dump());
  checks.expect(close_to(stats["discoLivreGB"], gb1(static_cast<double>(free_bytes.QuadPart)), 0.5),
                "discoLivreGB ~ free bytes of C:\\", stats.dump());

  // Wine maps the host's root as Z:; a lower-case SystemDrive names it.
  set_env(L"SystemDrive", L"z:");
  // The lower-case "z:" must come back upper-cased, and its size must be that of the volume at
  // Z:\.
  Json on_z = probes::live_stats(state);
  GetDiskFreeSpaceExW(L"Z:\\", &avail, &size, &free_bytes);
  checks.expect(on_z.value("discoLetra", "") == "Z:", "SystemDrive z: gives Z:", on_z.dump());
  checks.expect(close_to(on_z["discoTotalGB"], gb1(static_cast<double>(size.QuadPart)), 0.001),
                "and the volume mounted at Z:\\", on_z.dump());

  // No volume is mounted at Q:, so the letter is kept while the size and percentage read zero.
  set_env(L"SystemDrive", L"Q:");
  Json none = probes::live_stats(state);
  checks.expect(none.value("discoLetra", "") == "Q:" && none["discoTotalGB"] == 0 &&
                    none["discoPct"] == 0,
                "no volume at the system drive: zeros", none.dump());
  // SystemDrive is left set to C:, not removed as it was at the start.
  set_env(L"SystemDrive", L"C:");
  return checks.finish();
}
