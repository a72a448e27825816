/*
 * UTF-8 helpers built on one strict decoder, decode_one, which accepts only well-formed sequences
 * and otherwise reports how many bytes form the maximal invalid subpart. strip_controls,
 * has_controls, sanitize_utf8, is_valid_utf8 and the trimmer all step through text one code point
 * at a time with it, each choosing what to do with a bad run: copy it through, replace it, stop or
 * fail. has_controls decodes only at bytes that can begin a stripped code point. The rounding
 * helpers and hex_value stand apart from the decoder.
 */
#include "common/text.hpp"

#include <cmath>

namespace kovatune::text {
namespace {

// U+FFFD encoded as UTF-8, written once for each invalid subpart.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Decodes one code point at `i`; returns its length, or 0 with `bad_len` set
// to the length of the maximal invalid subpart.
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& cp, std::size_t& bad_len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  bad_len = 1;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t need = 0;
  // lo and hi bound only the first continuation byte: E0 needs A0..BF so that no overlong form
  // passes, ED stops at 9F so that surrogates are refused, F0 starts at 90 and F4 stops at 8F so
  // that the result stays at or below U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only encode overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // A sequence cut off by the end of the text is invalid, and bad_len keeps the count of bytes
    // accepted so far: a trailing E2 82 gives 0 with bad_len 2.
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return 0;
    cp = (cp << 6) | (b & 0x3F);
    // bad_len grows only after a byte is accepted, so E2 82 41 fails at k = 2 with bad_len 2; one
    // U+FFFD covers E2 82, and decoding resumes at 41.
    bad_len = k + 1;
  }
  return need + 1;
}

bool is_stripped_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// The lead bytes of every stripped code point: C0 and DEL are themselves,
// C1 is 0xC2 0x80-0x9F, the bidi controls are 0xE2 0x80/0x81 ...
bool may_start_control(unsigned char b) { return b < 0x20 || b == 0x7F || b == 0xC2 || b == 0xE2; }

}  // namespace

bool has_controls(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Continuation bytes and any lead byte that cannot begin a stripped code point are skipped
    // without decoding.
    if (!may_start_control(static_cast<unsigned char>(s[i]))) continue;
    char32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t len = decode_one(s, i, cp, bad);
    if (len != 0 && is_stripped_control(cp)) return true;
  }
  return false;
}

std::string strip_controls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t len = decode_one(s, i, cp, bad);
    if (len == 0) {
      // Invalid bytes are copied through as they are, so stripping never changes how malformed
      // input reads.
      out.append(s.substr(i, bad));
      i += bad;
      continue;
    }
    if (!is_stripped_control(cp)) {
      out.append(s.substr(i, len));
    } else if (is_unicode_white_space(cp)) {
      out.push_back(' ');
    }
    i += len;
  }
  return out;
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t len = decode_one(bytes, i, cp, bad);
    if (len == 0) {
      out += kReplacement;
      i += bad;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // ASCII runs are the common case and need no decoding.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t len = decode_one(bytes, i, cp, bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool is_unicode_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view s) {
  // Leading: decode forward.
  std::size_t start = 0;
  while (start < s.size()) {
    char32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t len = decode_one(s, start, cp, bad);
    if (len == 0 || !is_unicode_white_space(cp)) break;
    start += len;
  }
  // Trailing: step back to the start of the last code point.
  std::size_t end = s.size();
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80) --begin;
    char32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t len = decode_one(s, begin, cp, bad);
    // The decoded length must reach exactly to end; otherwise the tail is not one valid code point
    // and trimming stops there.
    if (len != end - begin || !is_unicode_white_space(cp)) break;
    end = begin;
  }
  return s.substr(start, end - start);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
double round_half_away(double value) { return std::round(value); }

// Under the default round-to-nearest mode halves go to even: 2.5 gives 2 and 3.5 gives 4.
double round_half_even(double value) { return std::nearbyint(value); }

// 0.25 becomes 2.5, rounds to 3 and comes back as 0.3.
double round1_half_away(double value) { return std::round(value * 10.0) / 10.0; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace kovatune::text
