/*
 * Turns raw inventory numbers and firmware strings into the fixed display texts of the inventory.
 * n1 is the shared one-decimal formatter that ghz, size_text and link_speed_text build on, and
 * several helpers lean on text::round_half_even for halves-to-even rounding. The regex helpers
 * compile their patterns once into function-local statics, so only the first call pays for that.
 * No other state is kept between calls.
 */
#include "probes/sys_info/format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>

#include "common/text.hpp"

namespace kovatune::probes::inventory {
namespace {

// Prints with no decimals through %.0f; callers pass values already rounded, or a raw
// bits-per-second count below 1000.
std::string whole(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", value);
  return buf;
}

}  // namespace

std::string n1(double value) {
  // NaN and infinities print as "0.0" rather than as printf's "nan" or "inf".
  if (!std::isfinite(value)) return "0.0";
  // .NET Framework first reduces a double to 15 significant digits and rounds
  // that decimal text, so 0.15 shows as 0.2 although the double lies below it.
  char buf[40];
  // %.14e writes the magnitude as one digit, a point, 14 more digits, 'e' and a signed exponent,
  // so buf[0] and buf[2..15] are the 15 significant digits and the exponent starts at buf[17].
  // Example: 0.15 gives digits 150000000000000 and exponent -1, so shift is -14.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  std::uint64_t digits = static_cast<std::uint64_t>(buf[0] - '0');
  for (int i = 2; i < 16; ++i) digits = digits * 10 + static_cast<std::uint64_t>(buf[i] - '0');
  const int exponent = std::atoi(buf + 17);
  // value * 10 == digits * 10^(exponent - 13)
  const int shift = exponent - 13;
  std::uint64_t tenths = 0;
  if (shift >= 0) {
    // With shift above 4 the value is at least 1e18 and digits times 10^shift would overflow 64
    // bits; %.1f is used instead, where the tenth is always 0 anyway.
    if (shift > 4) {
      std::snprintf(buf, sizeof buf, "%.1f", value);
      return buf;
    }
    tenths = digits;
    for (int i = 0; i < shift; ++i) tenths *= 10;
  } else if (-shift <= 19) {
    std::uint64_t scale = 1;
    for (int i = 0; i < -shift; ++i) scale *= 10;
    tenths = digits / scale;
    // Compares the remainder with its complement instead of doubling it, which cannot overflow; a
    // tie rounds up, away from zero. For 0.15, tenths is 1, the remainder 5e13 equals half of
    // 1e14, so tenths becomes 2 and the text "0.2".
    if ((digits % scale) >= scale - (digits % scale)) ++tenths;  // remainder >= half
  }
  // The sign is added only when something nonzero remains, so -0.04 prints "0.0" and not "-0.0".
  std::string out = (value < 0 && tenths != 0) ? "-" : "";
  out += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  return out;
}

std::optional<std::string> ghz(double mhz) {
  // The negated test also turns NaN away, which a plain mhz <= 0 would let through.
  if (!(mhz > 0)) return std::nullopt;
  return n1(mhz / 1000.0) + " GHz";
}

std::optional<std::string> size_text(double bytes) {
  // From exactly 2^40 bytes on, one decimal in TB; below it whole GB, halves to even. Example:
  // 500107862016 bytes is 465.76 GiB and prints "466 GB".
  if (bytes >= kTiB) return n1(bytes / kTiB) + " TB";
  if (bytes > 0) return whole(text::round_half_even(bytes / kGiB)) + " GB";
  return std::nullopt;
}

std::optional<std::string> trimmed(std::string_view value) {
  const auto t = text::trim_unicode_white_space(value);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::string collapse_spaces(std::string_view value) {
  std::string out;
  bool space = false;
  for (const char c : value) {
    // Only the six ASCII white-space characters count; other bytes, including UTF-8 sequences, are
    // copied as they are.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      continue;
    }
    // A space is written only before a following character and only once output exists, so leading
    // and trailing runs vanish and each inner run becomes one space.
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string short_board_maker(const std::string& maker) {
  using std::regex;
  // Rules run in order with regex_replace over the whole text, case-insensitive; text outside a
  // match is kept. The last rule's trailing .* swallows everything after its match.
  static const std::pair<regex, const char*> rules[] = {
      {regex(R"(Micro-Star International Co\., Ltd\.?)", regex::icase), "MSI"},
      {regex(R"(ASUSTeK COMPUTER INC\.?)", regex::icase), "ASUS"},
      {regex(R"(Gigabyte Technology Co\., Ltd\.?)", regex::icase), "Gigabyte"},
      {regex(R"(ASRock.*)", regex::icase), "ASRock"},
  };
  std::string out = maker;
  for (const auto& [pattern, replacement] : rules)
    out = std::regex_replace(out, pattern, replacement);
  return out;
}

std::optional<std::string> module_channel(std::string_view bank_label,
                                          std::string_view device_locator) {
  using std::regex;
  // The channel letter may appear anywhere in the label and locator joined by a space; the other
  // two patterns are anchored to the locator's start, and an earlier pattern wins.
  static const regex channel(R"(CHANNEL\s*([A-Z]))", regex::icase);
  static const regex dimm(R"(^DIMM_?([A-Z])\d)", regex::icase);
  static const regex controller(R"(^Controller(\d))", regex::icase);
  const std::string both = std::string(bank_label) + " " + std::string(device_locator);
  const std::string locator(device_locator);
  std::smatch m;
  auto upper = [](std::string s) {
    // ASCII-only upper-casing, because icase lets a lower-case channel letter match.
    for (auto& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
  };
  if (std::regex_search(both, m, channel)) return upper(m[1].str());
  if (std::regex_search(locator, m, dimm)) return upper(m[1].str());
  if (std::regex_search(locator, m, controller)) return "C" + m[1].str();
  return std::nullopt;
}

std::string channel_text(std::size_t modules, std::size_t channels) {
  // Two or more modules count as Single Channel only when exactly one channel letter was found;
  // with no channel information, 2 or 3 modules give Dual Channel, and 4 modules on 2 channels
  // also give Dual Channel.
  if (modules <= 1 || (channels == 1 && modules >= 2)) return "Single Channel";
  if (modules >= 4 && channels >= 4) return "Quad Channel";
  return "Dual Channel";
}

std::string module_groups(const std::vector<std::int64_t>& sizes_gb) {
  // A vector searched linearly keeps sizes in order of first appearance; {8, 16, 8} becomes "2x 8
  // GB + 1x 16 GB". An empty list gives an empty string.
  std::vector<std::pair<std::int64_t, int>> groups;
  for (const auto size : sizes_gb) {
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == size; });
    if (it == groups.end()) {
      groups.emplace_back(size, 1);
    } else {
      ++it->second;
    }
  }
  std::string out;
  for (const auto& [size, count] : groups) {
    if (!out.empty()) out += " + ";
    out += std::to_string(count) + "x " + std::to_string(size) + " GB";
  }
  return out;
}

std::string uptime_text(double seconds) {
  // Negative input is treated as 0 and fractions of a second are dropped. Example: 93784 s is 1
  // day and 7384 s, so "1d 2h"; minutes show only below one day.
  const auto total = static_cast<std::int64_t>(std::floor(std::max(0.0, seconds)));
  const auto days = total / 86400;
  const auto hours = (total % 86400) / 3600;
  const auto minutes = (total % 3600) / 60;
  if (days > 0) return std::to_string(days) + "d " + std::to_string(hours) + "h";
  return std::to_string(hours) + "h " + std::to_string(minutes) + "min";
}

std::optional<std::string> monitor_inches(double width_cm, double height_cm) {
  if (!(width_cm > 0)) return std::nullopt;
  // Diagonal in centimetres to inches, halves to even: 53 by 30 cm gives sqrt(3709) = 60.90 cm,
  // 23.98 in, "24 pol.". A height of 0 still yields a size from the width alone.
  const double inches =
      text::round_half_even(std::sqrt(width_cm * width_cm + height_cm * height_cm) / 2.54);
  if (inches == 0) return std::nullopt;
  return whole(inches) + " pol.";
}

int use_percent(double free, double total) {
  // Example: 25 free of 100 gives 75.
  return static_cast<int>(text::round_half_even(100.0 * (1.0 - free / total)));
}

std::string local_date(std::time_t when, bool with_time) {
  std::tm tm{};
#ifdef _WIN32
  // A failed local-time conversion yields an empty string instead of a date.
  if (localtime_s(&tm, &when) != 0) return {};
#else
  if (localtime_r(&when, &tm) == nullptr) return {};
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, with_time ? "%d/%m/%Y %H:%M" : "%d/%m/%Y", &tm);
  return buf;
}

std::string link_speed_text(double bps) {
  // Windows scales to the largest unit that keeps the number at 1 or more and
  // drops a trailing ".0".
  static const std::pair<double, const char*> units[] = {
      {1e9, "Gbps"}, {1e6, "Mbps"}, {1e3, "Kbps"}};
  // Units run from largest to smallest, so the first scale the value reaches wins: 2.5e9 gives
  // "2.5 Gbps", 1e8 gives n1(100) = "100.0", trimmed to "100 Mbps".
  for (const auto& [scale, unit] : units) {
    if (bps >= scale) {
      std::string number = n1(bps / scale);
      // The size check keeps the compare inside the string; n1 always returns at least "x.y", so
      // only the ".0" ending is removed.
      if (number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0)
        number.resize(number.size() - 2);
      return number + " " + unit;
    }
  }
  // Below 1000 bits per second the count is printed whole with no unit scaling.
  return whole(bps) + " bps";
}

}  // namespace kovatune::probes::inventory
