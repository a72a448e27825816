/*
 * Checks for_each_record, which walks a JSON text and passes each object-valued record to a
 * callback with only the listed members read. The read helper collects each record's title, or "-"
 * for a DLC, and whether the whole text was read. The table cases pin down surrogate and invalid
 * byte repair, skipping of other members and of values that are not objects, cut-off and trailing
 * text, and the depth limit. Further tests cover records in a named root list, endless nesting,
 * non-finite numbers, huge strings, and repair_json_text leaving ordinary escapes alone.
 */
#include "common/json_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovatune::json_records {
namespace {

struct Read {
  // Set from for_each_record's result: true only when the text was read to its end with nothing
  // refused.
  bool whole = false;
  std::vector<std::string> titles;  // "title" of each record, "-" when it is a DLC
};

// Records are the member values of the root object, unless list_member names a root member whose
// array elements are the records.
Read read(std::string text, std::string_view list_member = "") {
  Read r;
  r.whole =
      for_each_record(std::move(text), {.list_member = list_member, .members = {"title", "is_dlc"}},
                      [&](const Record& rec) {
                        // is_true is checked first, so a DLC record gives "-" whatever its title
                        // holds.
                        r.titles.emplace_back(rec.is_true("is_dlc") ? "-" : rec.text("title"));
                      });
  return r;
}

// nested(3) gives "[[[]]]", a value three levels deep.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct Case {
  const char* name;
  std::string text;
  bool whole;
  std::vector<std::string> titles;
};

class Records : public ::testing::TestWithParam<Case> {};

TEST_P(Records, KeepTheGoodRecords) {
  const auto r = read(GetParam().text);
  EXPECT_EQ(r.whole, GetParam().whole);
  EXPECT_EQ(r.titles, GetParam().titles);
}

// U+FFFD in UTF-8, what every lone surrogate escape or invalid raw byte becomes.
const std::string kFFFD = "\xEF\xBF\xBD";

// In depth_at_the_limit the root and record objects take two levels, so nested(kMaxDepth - 2)
// reaches exactly kMaxDepth and is accepted; deeper_than_the_limit adds nested(kMaxDepth) under
// the root, kMaxDepth + 1 levels, so whole is false while record a stays. Each case name doubles
// as the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Records,
    ::testing::Values(
        Case{"plain",
             R"({"a":{"title":"Um"},"b":{"title":"Dois","is_dlc":true},"c":{"title":"Tres"}})",
             true,
             {"Um", "-", "Tres"}},
        Case{"lone_low_surrogate",
             R"({"a":{"title":"x\udce9y"},"b":{"title":"Dois"}})",
             true,
             {"x" + kFFFD + "y", "Dois"}},
        Case{"lone_high_surrogate_at_end",
             R"({"a":{"title":"x\uD83D"},"b":{"title":"Dois"}})",
             true,
             {"x" + kFFFD, "Dois"}},
        Case{"high_then_non_low", R"({"a":{"title":"\ud83d\u0041"}})", true, {kFFFD + "A"}},
        Case{"pair_is_kept", R"({"a":{"title":"\ud83d\ude00"}})", true, {"\xF0\x9F\x98\x80"}},
        Case{"escaped_backslash_is_not_an_escape",
             R"({"a":{"title":"\\udce9"}})",
             true,
             {"\\udce9"}},
        Case{"raw_invalid_byte",
             "{\"a\":{\"title\":\"x\xE9y\"},\"b\":{\"title\":\"Dois\"}}",
             true,
             {"x" + kFFFD + "y", "Dois"}},
        Case{"other_members_and_nesting_ignored",
             R"({"a":{"meta":{"title":"no"},"tags":["title"],"title":"Um","n":1.5,"z":null}})",
             true,
             {"Um"}},
        Case{"repeated_member_keeps_the_last",
             R"({"a":{"title":"Velho","title":"Novo"}})",
             true,
             {"Novo"}},
        Case{"records_that_are_not_objects",
             R"({"a":"x","b":[{"title":"no"}],"c":{"title":"Um"}})",
             true,
             {"Um"}},
        Case{"root_list_is_not_records", R"([{"title":"no"}])", true, {}},
        Case{"cut_off_keeps_the_records_before",
             R"({"a":{"title":"Um"},"b":{"title":"Dois"},"c":{"tit)",
             false,
             {"Um", "Dois"}},
        Case{"trailing_text_after_the_document", R"({"a":{"title":"Um"}} x)", false, {"Um"}},
        Case{"depth_at_the_limit",
             R"({"a":{"title":"Um","x":)" + nested(kMaxDepth - 2) + "}}",
             true,
             {"Um"}},
        Case{"deeper_than_the_limit",
             R"({"a":{"title":"Um"},"b":)" + nested(kMaxDepth) + "}",
             false,
             {"Um"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Refused at the limit, without reading on: megabytes of "[" cost no more
// than their text.
TEST(Records, EndlessNestingIsRefused) {
  // 16 MiB of "[" after record a: the result shows the reader stops at the depth limit, keeps a
  // and reports the text as not whole.
  const auto r = read(R"({"a":{"title":"Um"},"b":)" + std::string(16u << 20, '['));
  EXPECT_FALSE(r.whole);
  EXPECT_EQ(r.titles, std::vector<std::string>{"Um"});
}

TEST(RecordsInAList, OnlyTheElementsOfTheNamedRootMember) {
  const std::string text = R"({"games":[{"title":"Um"},5,{"title":"Dois","is_dlc":true}],
    "other":[{"title":"no"}],"meta":{"games":[{"title":"no"}]},"games2":{"title":"no"}})";
  // Only array elements of the root "games" count: 5 is skipped as not an object, and "other", the
  // nested meta.games and "games2", which is an object rather than a list, give nothing.
  const auto r = read(text, "games");
  EXPECT_TRUE(r.whole);
  EXPECT_EQ(r.titles, (std::vector<std::string>{"Um", "-"}));
}

// Values JSON cannot spell, as Python's json.dump and others write them,
// cost that value only; strings and the other numbers are as they were.
TEST(Records, NonFiniteNumbersCostOnlyTheirValue) {
  // NaN, Infinity and 1e999 are not JSON; the reader drops only those values, so every record
  // keeps its title, and the same words inside a string stay text.
  const auto r = read(
      R"({"a":{"title":"Um","size":NaN},"b":{"title":"Dois","s":1e999,"t":-Infinity,"u":[Infinity]},)"
      R"("c":{"title":"NaN Infinity 1e999","n":-1.5e300,"m":12345678901234567890123}})");
  EXPECT_TRUE(r.whole);
  EXPECT_EQ(r.titles, (std::vector<std::string>{"Um", "Dois", "NaN Infinity 1e999"}));
}

// A huge string is cut at 64 KiB before parsing, never inside an escape;
// the records after it stay.
TEST(Records, HugeStringsAreCut) {
  for (const std::string unit : {"x", "\\u00e9", "\\\\", "\\ud83d\\ude00"}) {
    std::string big;
    while (big.size() < (200u << 10)) big += unit;
    const auto r = read(R"({"a":{"title":")" + big + R"("},"b":{"title":"Dois"}})");
    EXPECT_TRUE(r.whole) << unit;
    ASSERT_EQ(r.titles.size(), 2u) << unit;
    EXPECT_LE(r.titles[0].size(), 64u << 10) << unit;
    EXPECT_GT(r.titles[0].size(), 16u << 10) << unit;
    EXPECT_EQ(r.titles[1], "Dois");
  }
}

TEST(RepairJsonText, EscapesOutsideSurrogatesAreUntouched) {
  // With only ordinary escapes present, repair_json_text returns the text byte for byte.
  const std::string text = R"({"a":"\n\"\u00e9\\\/"})";
  EXPECT_EQ(repair_json_text(text), text);
}

}  // namespace
}  // namespace kovatune::json_records
