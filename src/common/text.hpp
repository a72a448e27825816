#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kovatune::text {

// Decodes UTF-8 and re-encodes it, replacing every invalid sequence with
// U+FFFD (maximal subpart rule, as WHATWG/Unicode recommend).
std::string sanitize_utf8(std::string_view bytes);

// True when every byte sequence is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The value of one hexadecimal digit (either case), or -1 for any other byte.
int hex_value(char c);

// True for the code points of the Unicode White_Space property.
bool is_unicode_white_space(char32_t cp);

// Removes leading and trailing Unicode White_Space from valid UTF-8 text.
std::string_view trim_unicode_white_space(std::string_view utf8);

// The text with every C0 and C1 control, DEL and bidirectional embedding,
// override and isolate (U+202A-U+202E, U+2066-U+2069) removed; the white
// space controls (tab, line breaks, NEL) become one space each so that the
// words they separated stay apart. The marks U+200E, U+200F and U+061C stay:
// they only set the direction of a neighbouring neutral character, cannot
// reorder a run of text, and genuine right-to-left names need them. Bytes
// that are not valid UTF-8 are left as they are.
std::string strip_controls(std::string_view utf8);

// True when strip_controls would change the text.
bool has_controls(std::string_view utf8);

// Rounding helpers; the native side rounds halves away from zero, the
// Windows scripts ([math]::Round) round halves to even.
double round_half_away(double value);
double round_half_even(double value);
// round(value * 10) / 10 with halves away from zero.
double round1_half_away(double value);

}  // namespace kovatune::text
