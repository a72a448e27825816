/*
 * Reads the embedded scan script as text and checks its shape without running it. The script must
 * be ASCII and start with a newline, and its check calls must carry the expected categories in
 * order. The report must list its keys in data-model order and be converted to compressed JSON,
 * and one fixed pattern literal must appear verbatim.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "probes/scripts/scripts.hpp"

namespace {

using kovatune::embedded::scan_script;

TEST(ScanScript, AsciiTextThatBeginsWithANewline) {
  ASSERT_FALSE(scan_script.empty());
  EXPECT_EQ(scan_script.front(), '\n');
  // The cast to unsigned char makes bytes of 0x80 and above compare as large values; as negative
  // chars they would slip under the limit.
  for (const char c : scan_script) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

// The checks are emitted by K calls (KInt for the ones read as a whole number);
// their categories in order must give the eight adjacent groups of the report,
// the two conditional ones included.
TEST(ScanScript, EmitsThirtyNineChecksInCategoryOrder) {
  const std::string text(scan_script);
  // Matches K or KInt followed by a single-quoted lowercase word and captures that word. The
  // leading word boundary keeps a name that merely ends in K from matching.
  const std::regex call(R"(\bK(?:Int)? '([a-z]+)')");
  std::vector<std::string> cats;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator();
       ++it)
    cats.push_back((*it)[1]);
  std::vector<std::string> want;
  // The counts add up to 3+7+6+6+4+5+4+4 = 39.
  const std::pair<const char*, int> groups[] = {{"energia", 3},     {"jogos", 7}, {"sistema", 6},
                                                {"privacidade", 6}, {"rede", 4},  {"memoria", 5},
                                                {"disco", 4},       {"boot", 4}};
  for (const auto& [cat, n] : groups) want.insert(want.end(), n, cat);
  EXPECT_EQ(cats, want);
}

TEST(ScanScript, ReportKeysInDataModelOrderAndThePowerSchemePattern) {
  const std::string text(scan_script);
  std::size_t at = text.find("$report = [ordered]@{");
  ASSERT_NE(at, std::string::npos);
  // Each key is searched from where the previous one was found, so a key placed before its
  // predecessor is missed unless it appears again later.
  for (const char* key : {"checks =", "tempArquivos =", "tempMB =", "startup =", "procs ="}) {
    const std::size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos) << key;
    at = next;
  }
  EXPECT_NE(text.find("ConvertTo-Json -InputObject $report -Compress -Depth 5"), std::string::npos);
  EXPECT_NE(text.find("'8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c|e9a42b02-d5df-448d-aa00-"
                      "03f14749eb61|Ultimate|High performance|Alto desempenho|Kovatune|Bitsum'"),
            std::string::npos);
}

}  // namespace
