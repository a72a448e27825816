/*
 * Checks how live figures become the nine-member stats record: one-decimal rounding, used memory
 * clamped at zero, null for non-finite numbers and zeros for missing data. It also checks drive
 * text normalization, choosing the system volume from a mount list, and whole samples taken
 * through a FakeSampler. LiveState refreshes the CPU once on construction and again on each
 * live_stats call, reading the drive from SystemDrive at that moment. A sampler that throws must
 * still yield a full record and leave LiveState usable from another thread.
 */
#include "probes/live/live_stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>

#include "fake_sampler.hpp"
#include "probes/live/live_state.hpp"

namespace kovatune::probes {
namespace {

// 2^30 bytes, so the GiB figures in the cases come back as round numbers.
constexpr double GiB = 1073741824.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FormulaCase {
  const char* name;
  LiveFigures figures;
  // Lists only the members a case is about; the other members are not checked.
  Json expected;  // the members this case is about
};

TEST(LiveStatsRecord, FormulaTable) {
  // Figures are given in the order load, total memory, available memory, drive, volume total,
  // volume free. For example, 16 GiB total with 6.5 GiB available gives 9.5 GiB used and 9.5/16 =
  // 59.375%, shown as 59.4. 12.34f widens to slightly above 12.34 and rounds to 12.3, while 99.96f
  // rounds up to 100.0.
  const FormulaCase cases[] = {
      {"memory 16 GiB with 6.5 GiB available",
       {0, 16 * GiB, 6.5 * GiB, "C:", 0, 0},
       {{"ramTotalGB", 16.0}, {"ramUsoGB", 9.5}, {"ramLivreGB", 6.5}, {"ramPct", 59.4}}},
      {"500 GiB volume with 125 GiB free",
       {0, 0, 0, "C:", 500 * GiB, 125 * GiB},
       {{"discoPct", 75.0}, {"discoLivreGB", 125.0}, {"discoTotalGB", 500.0}}},
      {"available equal to total",
       {0, 8 * GiB, 8 * GiB, "C:", 0, 0},
       {{"ramUsoGB", 0.0}, {"ramPct", 0.0}}},
      {"available above total",
       {0, 8 * GiB, 9 * GiB, "C:", 0, 0},
       {{"ramUsoGB", 0.0}, {"ramPct", 0.0}}},
      {"no memory figures",
       {0, 0, 0, "C:", 0, 0},
       {{"ramTotalGB", 0.0}, {"ramUsoGB", 0.0}, {"ramLivreGB", 0.0}, {"ramPct", 0.0}}},
      {"load 12.34 (single precision)",
       {static_cast<double>(12.34f), 0, 0, "C:", 0, 0},
       {{"cpu", 12.3}}},
      {"load 99.96 (single precision)",
       {static_cast<double>(99.96f), 0, 0, "C:", 0, 0},
       {{"cpu", 100.0}}},
      {"half a tenth rounds away from zero", {12.25, 0, 0, "C:", 0, 0}, {{"cpu", 12.3}}},
      {"no volume",
       {0, 0, 0, "D:", 0, 0},
       {{"discoLetra", "D:"}, {"discoPct", 0.0}, {"discoTotalGB", 0.0}}},
      {"non-finite load", {kNaN, 0, 0, "C:", 0, 0}, {{"cpu", nullptr}}},
      {"non-finite memory",
       {0, kInf, 1 * GiB, "C:", 0, 0},
       {{"ramTotalGB", nullptr}, {"ramUsoGB", nullptr}, {"ramLivreGB", 1.0}, {"ramPct", nullptr}}},
      {"non-finite free space",
       {0, 0, 0, "C:", 10 * GiB, kNaN},
       {{"discoPct", nullptr}, {"discoLivreGB", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json record = live_stats_record(c.figures);
    // The record always has nine members, even when some values are null.
    ASSERT_EQ(record.size(), 9u);
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(record.at(key), value) << key;
  }
}

// The inputs have long fractions. Every numeric member times ten must be an integer to within
// 1e-9.
TEST(LiveStatsRecord, EveryNumberHasAtMostOneDecimal) {
  const Json record =
      live_stats_record({37.77777, 15.7 * GiB, 3.33333 * GiB, "C:", 476.9 * GiB, 100.123 * GiB});
  for (const auto& [key, value] : record.items()) {
    if (!value.is_number()) continue;
    const double tenths = value.get<double>() * 10;
    EXPECT_NEAR(tenths, std::round(tenths), 1e-9) << key;
  }
}

TEST(SystemDrive, VariableIsUpperCasedAndDefaultsPerPlatform) {
  EXPECT_EQ(system_drive(std::string("d:")), "D:");
  EXPECT_EQ(system_drive(std::string("c:")), "C:");
  // With no variable set, the result equals default_system_drive(), whose value depends on the
  // platform.
  EXPECT_EQ(system_drive(std::nullopt), default_system_drive());
  EXPECT_EQ(upper_case("\xC3\xA9:"), "\xC3\x89:");  // é: -> É:
}

// Drive and mount text are compared after upper-casing, so "/HOME" picks "/home". "/" picks the
// root at index 2 rather than "/proc", so this is not a plain prefix test. An empty drive picks
// the first mount, and no match or no mounts give nullopt.
TEST(SystemVolume, PickedByDriveText) {
  const std::vector<std::string> windows = {"C:\\", "D:\\", "E:\\"};
  const std::vector<std::string> linux = {"/proc", "/sys", "/", "/home", "/boot/efi"};
  EXPECT_EQ(pick_system_volume(windows, "D:"), 1u);
  EXPECT_EQ(pick_system_volume(windows, "C:"), 0u);
  EXPECT_EQ(pick_system_volume(windows, "F:"), std::nullopt);
  EXPECT_EQ(pick_system_volume(windows, ""), 0u);
  EXPECT_EQ(pick_system_volume(std::vector<std::string>{"c:\\"}, "C:"),
            0u);  // mount paths are upper-cased
  EXPECT_EQ(pick_system_volume(linux, "/"), 2u);
  EXPECT_EQ(pick_system_volume(linux, "/HOME"), 3u);
  EXPECT_EQ(pick_system_volume({}, "C:"), std::nullopt);
}

// C: is half used and D: is 375 of 500 GiB used. 6656 MiB of available memory equals 6.5 GiB.
live_test::FakeSampler two_drives() {
  live_test::FakeSampler fake;
  fake.load = 12.34f;
  fake.total = 16ull << 30;
  fake.available = 6656ull << 20;  // 6.5 GiB
  fake.mounts = {"C:\\", "D:\\"};
  fake.spaces["C:\\"] = {100 * GiB, 50 * GiB};
  fake.spaces["D:\\"] = {500 * GiB, 125 * GiB};
  return fake;
}

TEST(SampleLiveStats, SystemDriveSelectsItsVolume) {
  auto fake = two_drives();
  // "d:" is normalized to "D:" and selects D:\, giving 75% used and 500 GiB total.
  const Json d = sample_live_stats(fake, system_drive(std::string("d:")));
  EXPECT_EQ(d.at("discoLetra"), "D:");
  EXPECT_EQ(d.at("discoPct"), 75.0);
  EXPECT_EQ(d.at("discoTotalGB"), 500.0);
  EXPECT_EQ(d.at("cpu"), 12.3);
  EXPECT_EQ(d.at("ramPct"), 59.4);

  // An unknown drive keeps its text, but every disk figure is zero.
  const Json missing = sample_live_stats(fake, "X:");
  EXPECT_EQ(missing.at("discoLetra"), "X:");
  EXPECT_EQ(missing.at("discoPct"), 0.0);
  EXPECT_EQ(missing.at("discoLivreGB"), 0.0);
  EXPECT_EQ(missing.at("discoTotalGB"), 0.0);
}

// Construction causes the first CPU refresh and live_stats causes the second. SystemDrive is read
// during the call, so it must be set before it and can be unset right after.
TEST(LiveState, FirstRefreshAtConstructionAndDriveFromEnvironment) {
  auto fake = std::make_unique<live_test::FakeSampler>(two_drives());
  auto* raw = fake.get();
  LiveState state(std::move(fake));
  EXPECT_EQ(raw->cpu_refreshes, 1);

  ASSERT_EQ(::setenv("SystemDrive", "d:", 1), 0);
  const Json record = live_stats(state);
  ::unsetenv("SystemDrive");
  EXPECT_EQ(raw->cpu_refreshes, 2);
  EXPECT_EQ(record.at("discoLetra"), "D:");
  EXPECT_EQ(record.at("discoLivreGB"), 125.0);
}

TEST(LiveState, ThrowingSampleAnswersAndLeavesTheLockFree) {
  auto fake = std::make_unique<live_test::FakeSampler>(two_drives());
  auto* raw = fake.get();
  LiveState state(std::move(fake));
  // Set after construction so that only the live_stats call hits the throw.
  raw->throw_on_memory = true;
  const Json failed = live_stats(state);
  // The failed sample still answers with the full record, with memory at zero.
  EXPECT_EQ(failed.size(), 9u);
  EXPECT_EQ(failed.at("ramTotalGB"), 0.0);

  raw->throw_on_memory = false;
  Json later;
  std::thread other([&] { later = live_stats(state); });  // would block forever on a held lock
  other.join();
  // With the throw cleared, memory reads 16 GiB again, so one failure does not break later
  // samples.
  EXPECT_EQ(later.at("ramTotalGB"), 16.0);
}

}  // namespace
}  // namespace kovatune::probes
