// Links reach open_url from the page. Only a web, WhatsApp or Discord link of
// at most 30000 bytes after trimming may ever be handed to the URL handler,
// and exactly as trimmed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "common/text.hpp"
#include "host/link_opener/link_opener.hpp"

namespace {

// Unicode White_Space, written out from the property list.
bool white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes one code point of valid UTF-8 starting at i; sets len.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return len = 1, b;
  if (b < 0xE0) return len = 2, ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3F);
  if (b < 0xF0) return len = 3, ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
  return len = 4, ((b & 0x07u) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                      (s[i + 3] & 0x3F);
}

std::optional<std::string> reference(std::string_view s) {
  std::size_t begin = 0, end = s.size(), len = 0;
  while (begin < end && white(decode(s, begin, len))) begin += len;
  // From the back: step to the start of the last code point.
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    if (!white(decode(s, start, len))) break;
    end = start;
  }
  const std::string_view link = s.substr(begin, end - begin);
  if (link.empty() || link.size() > 30000 || link.find('\0') != std::string_view::npos)
    return std::nullopt;
  for (const std::string_view p : {"https://", "http://", "whatsapp:", "discord:"}) {
    if (link.starts_with(p)) return std::string(link);
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  // Raw bytes: no memory fault, and nothing outside the allow-list.
  if (const auto link = kovatune::host::allowed_link(raw)) {
    FUZZ_CHECK(link->size() <= kovatune::host::kMaxLinkBytes);
    FUZZ_CHECK(link->starts_with("https://") || link->starts_with("http://") ||
               link->starts_with("whatsapp:") || link->starts_with("discord:"));
  }
  // What the bridge hands over is valid UTF-8 (it comes out of a JSON string).
  const std::string text = kovatune::text::sanitize_utf8(raw);
  const auto got = kovatune::host::allowed_link(text);
  const auto want = reference(text);
  FUZZ_CHECK(got.has_value() == want.has_value());
  if (got) FUZZ_CHECK(*got == *want);
  return 0;
}
