/*
 * Tests the text helpers: UTF-8 repair, trimming by Unicode White_Space, two rounding rules, and
 * removal of control and bidi formatting characters, each checked on byte-level cases.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

using namespace kovatune::text;

// Truncated E2 82 is one incomplete sequence and gives one FFFD, while ED A0 80, a UTF-16
// surrogate encoded as UTF-8, gives three, one per byte.
TEST(SanitizeUtf8, ReplacesInvalidSequences) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"a\xC3\xA7" "b", "a\xC3\xA7" "b"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},             // truncated sequence is one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_utf8(c.in), c.out) << c.in;
}

TEST(TrimUnicodeWhiteSpace, TrimsOnlyTheEnds) {
  // Inner spaces are kept; only leading and trailing White_Space is removed.
  EXPECT_EQ(trim_unicode_white_space(" \t\n x y \r\n"), "x y");
  // Not only ASCII: NBSP and U+3000 count as white space, while a zero-width space does not and
  // stays.
  EXPECT_EQ(trim_unicode_white_space("\xC2\xA0https://a\xE3\x80\x80"), "https://a");  // NBSP, U+3000
  EXPECT_EQ(trim_unicode_white_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // ZWSP is not White_Space
  EXPECT_EQ(trim_unicode_white_space("   "), "");
}

TEST(Rounding, HalvesGoTheRightWay) {
  // round_half_away moves a half away from zero (2.5 to 3, -2.5 to -3); round_half_even picks the
  // even neighbour (2.5 to 2, 3.5 to 4).
  EXPECT_EQ(round_half_away(2.5), 3);
  EXPECT_EQ(round_half_away(-2.5), -3);
  EXPECT_EQ(round_half_even(2.5), 2);
  EXPECT_EQ(round_half_even(3.5), 4);
  EXPECT_DOUBLE_EQ(round1_half_away(12.34), 12.3);
  // Rounding to one decimal can carry: 99.96 becomes 100.0.
  EXPECT_DOUBLE_EQ(round1_half_away(99.96), 100.0);
}

// C0, DEL and C1 controls are removed, but tab, CR, LF and NEL become spaces (CRLF gives two);
// bidi embeddings, overrides and isolates go while the RLM and ALM marks stay; invalid bytes are
// left as they are.
TEST(StripControls, RemovesControlsAndBidiOverridesOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Jogo Bom", "Jogo Bom"},
      {std::string("a\0b", 3), "ab"},                          // NUL
      {"a\x1b[31mb\x7f", "a[31mb"},                            // ESC, DEL
      {"a\xC2\x9B" "b\xC2\x80", "ab"},                         // C1: CSI, PAD
      {"a\tb\r\nc\xC2\x85" "d", "a b  c d"},                   // white-space controls: spaces
      {"\xE2\x80\xAE" "olleh\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9", "olleh"},  // RLO, LRE, LRI, PDI
      {"\xD7\xA9\xD7\x9C\xE2\x80\x8F" "1", "\xD7\xA9\xD7\x9C\xE2\x80\x8F" "1"},  // RLM stays
      {"\xD8\xB9\xD9\x84\xD8\x9C", "\xD8\xB9\xD9\x84\xD8\x9C"},          // ALM stays
      {"\xC3\xA7\xE2\x80\xA9\xE2\x80\xAF", "\xC3\xA7\xE2\x80\xA9\xE2\x80\xAF"},  // not controls
      {"a\xFF\xC2", "a\xFF\xC2"},  // invalid bytes are another helper's business
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strip_controls(c.in), c.out) << c.in;
    // has_controls must agree with strip_controls: true exactly when stripping changes the text.
    EXPECT_EQ(has_controls(c.in), c.in != c.out) << c.in;
  }
}
