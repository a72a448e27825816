/*
 * Parses raw firmware blobs into plain structs. parse_edid reads a monitor's 128-byte EDID block
 * for its maker code, physical size, first detailed timing and display name. parse_smbios_memory
 * walks an SMBIOS structure table and returns one MemoryModule per populated memory-device record.
 * Little-endian helpers read fixed offsets, and printable turns firmware text into trimmed ASCII.
 * On malformed input parse_edid returns nullopt, while the table walk stops and keeps the modules
 * it has found so far.
 */
#include "probes/sys_info/linux/firmware.hpp"

#include <cmath>

namespace kovatune::probes::inventory::linux_host {
namespace {

unsigned byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
// Little-endian: bytes 0x34 then 0x12 give 0x1234. Callers must keep i+1 (i+3 for dword_at) inside
// b.
unsigned word_at(std::string_view b, std::size_t i) {
  return byte_at(b, i) | (byte_at(b, i + 1) << 8);
}
std::uint32_t dword_at(std::string_view b, std::size_t i) {
  return word_at(b, i) | (static_cast<std::uint32_t>(word_at(b, i + 2)) << 16);
}

// Keeps only ASCII 0x20..0x7E up to the first newline or NUL, then trims spaces at both ends, so "
// Panel \n" becomes "Panel".
std::string printable(std::string_view raw) {
  std::string out;
  for (const char c : raw) {
    if (c == '\n' || c == '\0') break;
    if (c >= 0x20 && c < 0x7F) out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  const auto first = out.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : out.substr(first);
}

}  // namespace

std::optional<Edid> parse_edid(std::string_view b) {
  static constexpr unsigned char kHeader[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  if (b.size() < 128) return std::nullopt;
  for (std::size_t i = 0; i < sizeof kHeader; ++i) {
    if (byte_at(b, i) != kHeader[i]) return std::nullopt;
  }
  Edid edid;
  // Three 5-bit letters where 1 stands for 'A': bytes 0x04 0x21 give 0x0421 and "AAA". A letter
  // outside 1..26 is skipped, which leaves the code shorter than three, and it is then cleared
  // below.
  const unsigned maker = (byte_at(b, 8) << 8) | byte_at(b, 9);
  for (const unsigned shift : {10u, 5u, 0u}) {
    const unsigned letter = (maker >> shift) & 0x1F;
    if (letter >= 1 && letter <= 26) edid.maker_code += static_cast<char>('@' + letter);
  }
  edid.width_cm = static_cast<int>(byte_at(b, 21));
  edid.height_cm = static_cast<int>(byte_at(b, 22));
  // Visits the four 18-byte descriptors at 54, 72, 90 and 108. A zero pixel clock marks a display
  // descriptor, where tag 0xFC carries the name.
  for (std::size_t d = 54; d + 18 <= 126; d += 18) {
    const unsigned pixel_clock = word_at(b, d);  // 10 kHz units
    if (pixel_clock == 0) {
      if (byte_at(b, d + 3) == 0xFC && !edid.name) {
        auto name = printable(b.substr(d + 5, 13));
        if (!name.empty()) edid.name = std::move(name);
      }
      continue;
    }
    // Only the first timing descriptor sets the preferred mode.
    if (edid.preferred_width != 0) continue;
    const unsigned h_active = byte_at(b, d + 2) | ((byte_at(b, d + 4) & 0xF0) << 4);
    const unsigned h_blank = byte_at(b, d + 3) | ((byte_at(b, d + 4) & 0x0F) << 8);
    const unsigned v_active = byte_at(b, d + 5) | ((byte_at(b, d + 7) & 0xF0) << 4);
    const unsigned v_blank = byte_at(b, d + 6) | ((byte_at(b, d + 7) & 0x0F) << 8);
    edid.preferred_width = static_cast<int>(h_active);
    edid.preferred_height = static_cast<int>(v_active);
    // Example: clock 14850 with 1920+280 by 1080+45 gives 148500000 / 2475000 = 60 Hz.
    const double total =
        static_cast<double>(h_active + h_blank) * static_cast<double>(v_active + v_blank);
    if (total > 0) edid.preferred_hz = pixel_clock * 10000.0 / total;
  }
  if (edid.maker_code.size() != 3) edid.maker_code.clear();
  return edid;
}

std::vector<MemoryModule> parse_smbios_memory(std::string_view t) {
  std::vector<MemoryModule> modules;
  std::size_t pos = 0;
  // Each record is a type byte, a length byte covering the formatted area, then its string set.
  while (pos + 4 <= t.size()) {
    const unsigned type = byte_at(t, pos);
    const std::size_t length = byte_at(t, pos + 1);
    if (length < 4 || pos + length > t.size()) break;
    // The strings follow the formatted area and end with two NULs.
    std::vector<std::string_view> strings;
    std::size_t s = pos + length;
    // A record without strings ends in two NULs. Otherwise strings run until an empty one, and ++s
    // steps past the final NUL. An unterminated string ends the walk.
    if (s + 1 < t.size() && t[s] == '\0' && t[s + 1] == '\0') {
      s += 2;
    } else {
      while (s < t.size() && t[s] != '\0') {
        const auto end = t.find('\0', s);
        if (end == std::string_view::npos) return modules;
        strings.push_back(t.substr(s, end - s));
        s = end + 1;
      }
      ++s;
    }
    if (type == 127) break;
    if (type == 17 && length >= 0x15) {
      const std::string_view f = t.substr(pos, length);
      auto str = [&](std::size_t offset) -> std::string {
        const unsigned index = byte_at(f, offset);
        // String references are 1-based, so 0 or an index past the set yields an empty string.
        if (index == 0 || index > strings.size()) return {};
        return printable(strings[index - 1]);
      };
      MemoryModule m;
      const unsigned size = word_at(f, 0x0C);
      // 0x7FFF defers to the 32-bit MiB size at 0x1C. Otherwise bit 15 selects KiB units, so
      // 0x8010 is 16 KiB and 0x2000 is 8 GiB.
      if (size == 0x7FFF && length >= 0x20) {
        m.capacity = static_cast<std::uint64_t>(dword_at(f, 0x1C) & 0x7FFFFFFFu) << 20;
      } else if (size != 0 && size != 0xFFFF) {
        m.capacity = (size & 0x8000) ? static_cast<std::uint64_t>(size & 0x7FFF) << 10
                                     : static_cast<std::uint64_t>(size) << 20;
      }
      m.device_locator = str(0x10);
      m.bank_label = str(0x11);
      m.memory_type = static_cast<int>(byte_at(f, 0x12));
      if (length >= 0x17) {
        unsigned speed = word_at(f, 0x15);
        // 0xFFFF defers to the 32-bit field of longer records, else the speed is 0.
        if (speed == 0xFFFF) speed = length >= 0x58 ? dword_at(f, 0x54) : 0;
        m.speed = static_cast<int>(speed);
      }
      if (length >= 0x22) {
        unsigned speed = word_at(f, 0x20);
        if (speed == 0xFFFF) speed = length >= 0x5C ? dword_at(f, 0x58) : 0;
        m.configured_speed = static_cast<int>(speed);
      }
      // Slots with an unknown or zero size are left out.
      if (m.capacity > 0) modules.push_back(std::move(m));
    }
    pos = s;
  }
  return modules;
}

}  // namespace kovatune::probes::inventory::linux_host
