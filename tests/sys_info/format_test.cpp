// Display formats shared by the inventory script and the Linux collector.
#include "probes/sys_info/format.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace kovatune::probes::inventory;

namespace {
// Turns an empty optional into a visible marker, so optional-returning formatters fit the same
// string case table and print readably on failure.
std::string or_nothing(const std::optional<std::string>& v) { return v.value_or("<nothing>"); }
}  // namespace

// n1 drops the minus sign on a result that rounds to zero. ghz takes megahertz, and zero or
// negative gives nothing. A terabyte shows one decimal, and smaller sizes are whole binary
// gigabytes, e.g. 500107862016 / 2^30 = 465.76 shows as 466 GB. link_speed_text takes bits per
// second.
TEST(InventoryFormat, NumbersClocksAndSizes) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {n1(4.25), "4.3"},
      {n1(0.15), "0.2"},  // decided on 15 significant digits, like .NET Framework
      {n1(2.449), "2.4"},
      {n1(-1.25), "-1.3"},
      {n1(-0.04), "0.0"},
      {n1(12345.0), "12345.0"},
      {or_nothing(ghz(3600)), "3.6 GHz"},
      {or_nothing(ghz(2096.024)), "2.1 GHz"},
      {or_nothing(ghz(0)), "<nothing>"},
      {or_nothing(ghz(-5)), "<nothing>"},
      {or_nothing(size_text(1099511627776.0)), "1.0 TB"},
      {or_nothing(size_text(2.5 * 1099511627776.0)), "2.5 TB"},
      {or_nothing(size_text(536870912.0)), "0 GB"},  // half a gigabyte rounds to even
      {or_nothing(size_text(1.5 * 1073741824.0)), "2 GB"},
      {or_nothing(size_text(500107862016.0)), "466 GB"},
      {or_nothing(size_text(0)), "<nothing>"},
      {link_speed_text(1e9), "1 Gbps"},
      {link_speed_text(2.5e9), "2.5 Gbps"},
      {link_speed_text(100e6), "100 Mbps"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Known board makers shorten regardless of letter case and trailing period; an unknown maker
// passes through unchanged.
TEST(InventoryFormat, BoardMakersAndTexts) {
  struct Case {
    std::string maker, want;
  } cases[] = {
      {"ASUSTeK COMPUTER INC.", "ASUS"},
      {"ASRock Incorporation", "ASRock"},
      {"Micro-Star International Co., Ltd.", "MSI"},
      {"Micro-Star International Co., Ltd", "MSI"},
      {"Gigabyte Technology Co., Ltd.", "Gigabyte"},
      {"asustek computer inc.", "ASUS"},
      {"Dell Inc.", "Dell Inc."},
  };
  for (const auto& c : cases) EXPECT_EQ(short_board_maker(c.maker), c.want) << c.maker;
  EXPECT_EQ(short_board_maker("ASUSTeK COMPUTER INC.") + " PRIME B450M-A", "ASUS PRIME B450M-A");
  // Runs of spaces and tabs collapse to one space and the ends are trimmed; whitespace alone trims
  // to nothing.
  EXPECT_EQ(collapse_spaces("  Intel(R)  Core(TM)\ti7 "), "Intel(R) Core(TM) i7");
  EXPECT_EQ(or_nothing(trimmed(" \t ")), "<nothing>");
}

// channel_text gets the module count and the count of distinct readable channels. When no channel
// can be read, it falls back on the module count, so two BANK/Slot modules still read as Dual
// Channel.
TEST(InventoryFormat, MemoryChannelsAndGroups) {
  struct Module {
    const char* bank;
    const char* locator;
  };
  struct Case {
    std::vector<Module> modules;
    std::string want;
  } cases[] = {
      {{{"P0 CHANNEL A", "DIMM 0"},
        {"P0 CHANNEL A", "DIMM 1"},
        {"P0 CHANNEL B", "DIMM 0"},
        {"P0 CHANNEL B", "DIMM 1"}},
       "Dual Channel"},
      {{{"BANK 0", "Slot 1"}, {"BANK 1", "Slot 2"}}, "Dual Channel"},  // channels unreadable
      {{{"ChannelA-DIMM0", "x"}, {"ChannelA-DIMM1", "y"}}, "Single Channel"},
      {{{"BANK 0", "DIMM_A1"}, {"BANK 1", "DIMM_B1"}, {"BANK 2", "DIMM_C1"}, {"BANK 3", "DIMM_D1"}},
       "Quad Channel"},
      {{{"", "Controller0-ChannelA"}}, "Single Channel"},
  };
  for (const auto& c : cases) {
    std::set<std::string> channels;
    for (const auto& m : c.modules) {
      if (auto ch = module_channel(m.bank, m.locator)) channels.insert(*ch);
    }
    EXPECT_EQ(channel_text(c.modules.size(), channels.size()), c.want) << c.modules.front().bank;
  }
  // A controller number keeps its digit as C1, while a DIMM locator yields only its channel letter
  // in upper case.
  EXPECT_EQ(module_channel("BANK 0", "Controller1"), "C1");
  EXPECT_EQ(module_channel("", "dimm_b2"), "B");
  // Equal sizes group in order of first appearance rather than sorted, as {8, 16, 8} shows.
  EXPECT_EQ(module_groups({8, 8}), "2x 8 GB");
  EXPECT_EQ(module_groups({8, 16, 8}), "2x 8 GB + 1x 16 GB");
}

TEST(InventoryFormat, UptimeMonitorsAndDates) {
  // From one day upward only days and hours show; below that, hours and minutes, with seconds
  // truncated, so 59.9 s adds nothing.
  EXPECT_EQ(uptime_text(1 * 86400 + 2 * 3600 + 5 * 60), "1d 2h");
  EXPECT_EQ(uptime_text(3 * 3600 + 12 * 60 + 59.9), "3h 12min");
  EXPECT_EQ(uptime_text(42), "0h 0min");
  // Arguments are width and height in centimetres: sqrt(53² + 30²) / 2.54 = 23.98, shown as 24.
  EXPECT_EQ(or_nothing(monitor_inches(53, 30)), "24 pol.");  // 60.9 cm diagonal
  EXPECT_EQ(or_nothing(monitor_inches(0, 0)), "<nothing>");
  // The result is the complement of the first argument's share of the second, as a whole
  // percentage.
  EXPECT_EQ(use_percent(25, 100), 75);
  EXPECT_EQ(use_percent(12.5, 100), 88);  // 87.5 rounds to even
#ifdef _WIN32
  // TZ is forced to UTC before formatting so local_date gives the same text on every machine; each
  // platform has its own calls to set and reload it.
  _putenv_s("TZ", "UTC");
  _tzset();
#else
  setenv("TZ", "UTC", 1);
  tzset();
#endif
  EXPECT_EQ(local_date(1700000000, false), "14/11/2023");
  EXPECT_EQ(local_date(1700000000, true), "14/11/2023 22:13");
}
