// Linux side of the live counters: the proc sampler, the system drive from
// the environment, and the slow sample read natively (no child processes).
#include <locale.h>
#include <wctype.h>

#include <cstdlib>
#include <string>

#include "common/text.hpp"
#include "probes/live/linux/proc_sampler.hpp"
#include "probes/live/linux/slow_sample.hpp"
#include "probes/live/live_state.hpp"
#include "probes/live/sampler.hpp"

namespace kovatune::probes {
namespace {

// glibc's C.UTF-8 locale carries the Unicode simple case mappings; without
// it only ASCII letters change.
locale_t unicode_ctype() {
  // This is built once, on first use, and never freed. When the locale can't be created, newlocale
  // returns a null locale_t, and upper_one then changes only ASCII letters.
  static const locale_t locale =
      ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

char32_t upper_one(char32_t cp) {
  // ASCII is mapped without the locale, so it is still upper-cased on systems that lack C.UTF-8.
  if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 0x20 : cp;
  const locale_t locale = unicode_ctype();
  if (locale == static_cast<locale_t>(nullptr)) return cp;
  return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(cp), locale));
}

// Encodes one code point as 1 to 4 UTF-8 bytes. For example, U+00C9 becomes 0xC0|0x03 = 0xC3, then
// 0x80|0x09 = 0x89.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::unique_ptr<SystemSampler> make_system_sampler() {
  return std::make_unique<linux_live::ProcSampler>();
}

// Linux has no drive letters, so the file system root is the default system drive.
std::string default_system_drive() { return "/"; }

// An unset variable gives nullopt, and so does any value that sanitize_utf8 would change. Other
// values are returned byte for byte.
std::optional<std::string> system_drive_variable() {
  const char* value = std::getenv("SystemDrive");
  if (value == nullptr) return std::nullopt;
  std::string bytes(value);
  if (text::sanitize_utf8(bytes) != bytes) return std::nullopt;
  return bytes;
}

std::string upper_case(std::string_view utf8) {
  const std::string valid = text::sanitize_utf8(utf8);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const auto b0 = static_cast<unsigned char>(valid[i]);
    // The lead byte alone gives the sequence length and its payload bits. For é (0xC3 0xA9), 0xC3
    // gives length 2 and payload 0x03, then (0x03 << 6) | 0x29 = 0xE9, which upper_one maps to
    // 0xC9.
    const std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    append_utf8(out, upper_one(cp));
    i += len;
  }
  return out;
}

Json live_slow() { return linux_live::read_slow_sample({}); }

}  // namespace kovatune::probes
