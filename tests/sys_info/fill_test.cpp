// The native fill-ins applied to whatever the platform's raw inventory holds.
#include <gtest/gtest.h>

#include "probes/sys_info/sys_info.hpp"

using kovatune::Json;
using kovatune::probes::complete_inventory;
using kovatune::probes::InventoryFillSources;

namespace {
// Bytes in one binary gigabyte (2^30), the unit behind the ramTotal texts, so 16 * kGiB is
// expected to read "16 GB".
constexpr std::uint64_t kGiB = 1073741824ull;
}

// Each case passes a raw script result and the native sources to complete_inventory, then checks
// only the keys named in want, so a case states just the member it is about.
TEST(InventoryFill, TableOfCases) {
  // Positional order is computer name, total physical memory in bytes, then display version. When
  // the script gives no windows text, the cases expect "Windows " followed by that version.
  const InventoryFillSources pc{"DESKTOP-7", 16 * kGiB, "23H2"};
  // In the cases, 15.94 GiB must read 16 GB and exactly 14.5 GiB must read 15 GB, so halves round
  // away from zero here. A zero memory total gives a null ramTotal, not "0 GB".
  struct Case {
    const char* name;
    Json raw;
    InventoryFillSources sources;
    Json want;  // members checked; the four lists are checked separately
  } cases[] = {
      {"no script result",
       nullptr,
       pc,
       {{"host", "DESKTOP-7"}, {"ramTotal", "16 GB"}, {"windows", "Windows 23H2"}}},
      {"a list is no result",
       Json::array({1, 2}),
       pc,
       {{"host", "DESKTOP-7"}, {"ramTotal", "16 GB"}, {"windows", "Windows 23H2"}}},
      {"blank host replaced", {{"host", " \t"}}, pc, {{"host", "DESKTOP-7"}}},
      {"host of another kind kept", {{"host", 7}}, pc, {{"host", 7}}},
      {"no computer name",
       {{"host", nullptr}},
       {std::nullopt, 16 * kGiB, std::nullopt},
       {{"host", nullptr}}},
      {"numeric ramTotal kept", {{"ramTotal", 8}}, pc, {{"ramTotal", 8}}},
      {"script ramTotal kept", {{"ramTotal", "14 GB"}}, pc, {{"ramTotal", "14 GB"}}},
      {"15.94 GiB",
       Json::object(),
       {"X", static_cast<std::uint64_t>(15.94 * kGiB), std::nullopt},
       {{"ramTotal", "16 GB"}}},
      {"exactly 14.5 GiB rounds away",
       Json::object(),
       {"X", 29 * kGiB / 2, std::nullopt},
       {{"ramTotal", "15 GB"}}},
      {"no memory total", {{"ramTotal", ""}}, {"X", 0, std::nullopt}, {{"ramTotal", nullptr}}},
      {"version contained",
       {{"windows", "Windows 11 Pro 23H2"}},
       pc,
       {{"windows", "Windows 11 Pro 23H2"}}},
      {"version appended",
       {{"windows", "Windows 11 Pro"}},
       pc,
       {{"windows", "Windows 11 Pro 23H2"}}},
      {"version compared case-sensitively",
       {{"windows", "Windows 11 Pro 23h2"}},
       pc,
       {{"windows", "Windows 11 Pro 23h2 23H2"}}},
      {"windows not a text", {{"windows", 11}}, pc, {{"windows", "Windows 23H2"}}},
      {"blank version skipped",
       {{"windows", "Windows 11"}},
       {"X", kGiB, "  "},
       {{"windows", "Windows 11"}}},
      {"no version on this platform",
       Json::object(),
       {"X", kGiB, std::nullopt},
       {{"ramTotal", "1 GB"}}},
  };
  // want can only demand keys that are present, so the absence of windows when no display version
  // is given is checked apart.
  for (const auto& c : cases) {
    const Json got = complete_inventory(c.raw, c.sources);
    // at() throws on a missing key, which gtest reports as a failure of the whole test rather than
    // of one case.
    for (const auto& [key, value] : c.want.items())
      EXPECT_EQ(got.at(key), value) << c.name << ": " << key;
    if (!c.sources.display_version) {
      EXPECT_FALSE(got.contains("windows")) << c.name;
    }
  }
}

// Without a script result, the whole answer must equal exactly the three native members plus the
// four list members as empty arrays, with no other keys.
TEST(InventoryFill, WithoutScriptOnlyTheNativeMembers) {
  const Json got = complete_inventory(nullptr, {"DESKTOP-7", 16 * 1073741824ull, "23H2"});
  const Json want = {{"host", "DESKTOP-7"},       {"ramTotal", "16 GB"},
                     {"windows", "Windows 23H2"}, {"disco", Json::array()},
                     {"volumes", Json::array()},  {"monitores", Json::array()},
                     {"rede", Json::array()}};
  EXPECT_EQ(got, want);
}

// List members are normalised: a lone object is wrapped in a one-element array, null becomes
// empty, a missing one is added empty, and an existing array passes through unchanged.
TEST(InventoryFill, ListMembersBecomeLists) {
  const Json disk = {{"nome", "SSD"}, {"tipo", "SSD"}};
  const Json raw = {{"host", "PC"},
                    {"ramTotal", "8 GB"},
                    {"disco", disk},
                    {"volumes", nullptr},
                    {"rede", Json::array({1, 2})}};
  const Json got = complete_inventory(raw, {"PC", kGiB, std::nullopt});
  EXPECT_EQ(got["disco"], Json::array({disk}));
  EXPECT_EQ(got["volumes"], Json::array());
  EXPECT_EQ(got["monitores"], Json::array());
  EXPECT_EQ(got["rede"], Json::array({1, 2}));
}
