/*
 * Pins down the scan rules' pass/fail predicates and the temp-size rounding with table-driven
 * cases. Each case runs its predicate while the array is being built and stores the result with
 * the wanted boolean and a label. The loop streams that label, so a failure names its row. The
 * cases sit on the exact edges, so moving any threshold by one flips a case.
 */
#include "probes/scan/rules.hpp"

#include <gtest/gtest.h>

namespace kovatune::probes::scan_rules {
namespace {

// An absent reading. The first test fixes how each rule decides when it has no number.
constexpr Value kMissing = std::nullopt;

// Absence fails =, >= and <=, but it passes !=. A service that is not there passes not_running.
TEST(ScanRules, MissingValuesFailEqualityAndMinimumRulesAndPassNotEqualRules) {
  struct Case {
    const char* name;
    bool got;
    bool want;
  };
  const Case cases[] = {
      {"= 0 on missing", equals(kMissing, 0), false},
      {"= 0 on 0", equals(0, 0), true},
      {">= 6 on missing", at_least(kMissing, 6), false},
      {">= 6 on 6", at_least(6, 6), true},
      {">= 6 on 5", at_least(5, 6), false},
      {"present and <= 100 on missing", at_most(kMissing, 100), false},
      {"<= 100 on 400", at_most(400, 100), false},
      {"<= 100 on 100", at_most(100, 100), true},
      {"<= 100 on 0", at_most(0, 100), true},
      {"!= 1 on missing", not_equals(kMissing, 1), true},
      {"!= 1 on 1", not_equals(1, 1), false},
      {"!= 1 on 0", not_equals(0, 1), true},
      {"absent service", not_running(false), true},
      {"running service", not_running(true), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// Each threshold is probed on both sides of its edge: 140 processes pass and 141 fail, 199 temp
// files pass and 200 fail, and start-up entries pass up to 3 for the strict rule and up to 6 for
// the loose one.
TEST(ScanRules, Thresholds) {
  struct Case {
    const char* name;
    bool got;
    bool want;
  };
  // With 400 of 1000 left, the load is exactly 60 % and fails; with 401 left it is 59.9 % and
  // passes. The ten-million pair must land on the same edge, and an unknown total of 0 is let
  // through. Free space passes at exactly 20 % of the total.
  const Case cases[] = {
      {"140 processes", few_processes(140), true},
      {"141 processes", few_processes(141), false},
      {"199 temp files", few_temp_files(199), true},
      {"200 temp files", few_temp_files(200), false},
      {"memory exactly 60 %", memory_load_ok(memory_in_use_percent(1000, 400)), false},
      {"memory exactly 60 %, large", memory_load_ok(memory_in_use_percent(10000000, 4000000)),
       false},
      {"memory just below 60 %", memory_load_ok(memory_in_use_percent(1000, 401)), true},
      {"memory total unknown", memory_load_ok(memory_in_use_percent(0, 0)), true},
      {"exactly 20 % free", enough_free_space(20, 100), true},
      {"exactly 20 % free, large disk", enough_free_space(100e9, 500e9), true},
      {"just below 20 % free", enough_free_space(19.99, 100), false},
      {"3 start-up entries, <= 3", few_startup_entries(3), true},
      {"3 start-up entries, <= 6", some_startup_entries(3), true},
      {"4 start-up entries, <= 3", few_startup_entries(4), false},
      {"4 start-up entries, <= 6", some_startup_entries(4), true},
      {"6 start-up entries, <= 6", some_startup_entries(6), true},
      {"7 start-up entries, <= 6", some_startup_entries(7), false},
      {"1 memory module", enough_memory_modules(1), false},
      {"2 memory modules", enough_memory_modules(2), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// temp_mb turns bytes into MiB and rounds ties to even: 0.5 MiB gives 0, 1.5 gives 2, 2.5 gives 2
// and 3.5 gives 4. One byte over 2.5 MiB gives 3, and one byte under 1 MiB gives 1.
TEST(ScanRules, TempMbRoundsHalvesToEven) {
  constexpr std::uint64_t kMiB = 1048576;
  const std::pair<std::uint64_t, std::int64_t> cases[] = {
      {0, 0},
      {kMiB / 2, 0},
      {kMiB + kMiB / 2, 2},
      {2 * kMiB + kMiB / 2, 2},
      {3 * kMiB + kMiB / 2, 4},
      {2 * kMiB + kMiB / 2 + 1, 3},
      {kMiB - 1, 1},
  };
  for (const auto& [bytes, mb] : cases) EXPECT_EQ(temp_mb(bytes), mb) << bytes;
}

}  // namespace
}  // namespace kovatune::probes::scan_rules
