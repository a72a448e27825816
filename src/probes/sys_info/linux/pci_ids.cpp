/*
 * Looks up PCI vendor and device names in a pci.ids text list, which is memory-mapped on first use
 * from one of two standard locations under root_. A vendor lookup first checks a per-instance
 * cache of line offsets. On a miss it binary-searches line starts, relying on vendor lines being
 * sorted by hex id, and falls back to a linear search for a newline followed by the id. Device
 * lookups scan only the tab-indented block after the vendor's line. display_name joins a shortened
 * vendor name with the device's bracketed marketing name when there is one.
 */
#include "probes/sys_info/linux/pci_ids.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "common/fs.hpp"

namespace kovatune::probes::inventory::linux_host {
namespace {

// Keeps only the low 16 bits as four lowercase hex digits, the form of the list's id column:
// 0x10DE gives "10de", and 0x1234ABCD gives "abcd".
std::string hex4(std::uint32_t id) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", id & 0xFFFFu);
  return buf;
}

// Trailing CR and spaces are dropped, so a list with CRLF line ends yields the same names; with no
// newline after pos the line runs to the end of the text.
std::string line_at(std::string_view text, std::size_t pos) {
  const auto end = text.find('\n', pos);
  std::string line(
      text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Returns the offset of the first match at or after from, or npos; from must not exceed
// text.size(), since it is added to begin() unchecked.
std::size_t search(std::string_view text, const std::string& needle, std::size_t from = 0) {
  const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                              std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

// Only lowercase hex digits are accepted; device lines start with a tab, which fails the digit
// test at once.
bool vendor_line_at(std::string_view t, std::size_t start) {
  if (start + 6 > t.size() || t[start + 4] != ' ' || t[start + 5] != ' ') return false;
  for (std::size_t i = start; i < start + 4; ++i) {
    const char c = t[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// First vendor line that starts at or after pos; npos past the last one
// (the device-class section follows the vendors).
std::size_t next_vendor_line(std::string_view t, std::size_t pos) {
  std::size_t start = pos;
  // Searching from pos - 1 keeps pos itself when it already starts a line, because the character
  // before it is then '\n'; a pos in mid-line moves on to the next line start.
  if (start > 0) {
    start = t.find('\n', pos - 1);
    if (start == std::string_view::npos) return start;
    ++start;
  }
  while (start < t.size()) {
    if (vendor_line_at(t, start)) return start;
    // "C " opens the device-class section, after which no vendor lines follow, so the scan stops
    // instead of running to the end of the file.
    if (t.compare(start, 2, "C ") == 0) return std::string_view::npos;
    start = t.find('\n', start);
    if (start == std::string_view::npos) return start;
    ++start;
  }
  return std::string_view::npos;
}

// The list keeps vendors sorted by id, so a binary search over line starts
// touches a few pages instead of the whole file.
std::size_t sorted_vendor_search(std::string_view t, std::uint32_t id) {
  // Any match lies in [lo, hi). Each probe takes the first vendor line at or after mid; when there
  // is none before hi, the upper part holds no candidate and hi drops to mid.
  std::size_t lo = 0, hi = t.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::size_t at = next_vendor_line(t, mid);
    if (at == std::string_view::npos || at >= hi) {
      hi = mid;
      continue;
    }
    // The four characters were already checked as hex digits by vendor_line_at, so stoul always
    // parses them.
    const auto found =
        static_cast<std::uint32_t>(std::stoul(std::string(t.substr(at, 4)), nullptr, 16));
    if (found == id) return at;
    if (found < id) {
      // Moving lo just past the line start sends the next probe to a later vendor line, so the
      // same line is never compared twice.
      lo = at + 1;
    } else {
      hi = mid;
    }
  }
  return std::string_view::npos;
}

}  // namespace

PciIds::Mapping::Mapping(const std::filesystem::path& path) {
  // On any failure (open, fstat, empty file, mmap) data_ stays null and valid() is false; the
  // descriptor is closed in every case, since the mapping does not need it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    void* data =
        ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data != MAP_FAILED) {
      data_ = data;
      size_ = static_cast<std::size_t>(st.st_size);
    }
  }
  ::close(fd);
}

PciIds::Mapping::~Mapping() {
  // Only a successful mapping is unmapped, so a Mapping whose open failed is destroyed without a
  // syscall.
  if (data_ != nullptr) ::munmap(data_, size_);
}

std::optional<std::string_view> PciIds::text() {
  if (!mapping_) {
    // The hwdata path is tried first and the misc path second, and the first one that maps is
    // kept. mapping_ is set even when both fail, so later calls do not retry and keep returning
    // nullopt.
    for (const char* path : {"/usr/share/hwdata/pci.ids", "/usr/share/misc/pci.ids"}) {
      mapping_.emplace(fs::under(root_, path));
      if (mapping_->valid()) break;
    }
  }
  if (!mapping_->valid()) return std::nullopt;
  return mapping_->text();
}

// Start of the vendor's line, or npos. Vendor lines begin in column 0;
// device lines begin with a tab, so "\n" + id cannot match them.
std::size_t PciIds::vendor_line(std::uint32_t vendor_id) {
  // Offsets are cached per vendor id, including npos for unknown ids, so repeated lookups skip
  // both searches.
  if (const auto known = vendor_lines_.find(vendor_id); known != vendor_lines_.end())
    return known->second;
  const auto t = text();
  if (!t) return std::string_view::npos;
  const std::string key = hex4(vendor_id) + "  ";
  std::size_t at = sorted_vendor_search(*t, vendor_id);
  // The "\n" + key search below cannot match the first line of the text, so a vendor on line one
  // is checked here directly.
  if (at == std::string_view::npos && t->substr(0, key.size()) == key) at = 0;
  if (at == std::string_view::npos) {
    // A hand-edited list may be out of order.
    at = search(*t, "\n" + key);
    // The match starts at the newline; stepping past it gives the line start that callers expect.
    if (at != std::string_view::npos) ++at;
  }
  vendor_lines_.emplace(vendor_id, at);
  return at;
}

std::optional<std::string> PciIds::vendor(std::uint32_t vendor_id) {
  const auto at = vendor_line(vendor_id);
  if (at == std::string_view::npos) return std::nullopt;
  // The name begins after the four id digits and two spaces, so it starts at offset 6.
  return line_at(*text(), at + 6);
}

std::optional<std::string> PciIds::device(std::uint32_t vendor_id, std::uint32_t device_id) {
  const auto at = vendor_line(vendor_id);
  if (at == std::string_view::npos) return std::nullopt;
  const auto t = *text();
  const std::string key = "\n\t" + hex4(device_id) + "  ";
  // The vendor's block ends at the next line that starts in column 0 with
  // anything but a comment; subsystem lines stay inside it.
  std::size_t pos = t.find('\n', at);
  // Each step looks at the first character of the next line. Tab, comment and blank lines stay in
  // the block, and the leading "\n\t" in key matches only single-tab device lines, because a
  // subsystem line has a second tab where the id digits should be.
  while (pos != std::string_view::npos && pos + 1 < t.size()) {
    const char c = t[pos + 1];
    if (c != '\t' && c != '#' && c != '\n') break;
    if (t.compare(pos, key.size(), key) == 0) return line_at(t, pos + key.size());
    pos = t.find('\n', pos + 1);
  }
  return std::nullopt;
}

// A non-empty bracket wins, cut at its first '/': "... [AMD/ATI]" gives "AMD". Otherwise each
// listed suffix cuts the name where it is found, in list order, and trailing commas and spaces are
// trimmed: "Realtek Semiconductor Co., Ltd." is cut at " Semiconductor" and gives "Realtek".
std::string short_vendor_name(const std::string& vendor) {
  const auto open = vendor.find('[');
  const auto close = vendor.find(']', open == std::string::npos ? 0 : open);
  if (open != std::string::npos && close != std::string::npos && close > open + 1) {
    std::string inner = vendor.substr(open + 1, close - open - 1);
    return inner.substr(0, inner.find('/'));
  }
  std::string name = vendor;
  for (const char* suffix :
       {", Inc", " Inc.", " Inc", " Corporation", " Corp.", " Co.,", " Co.", ", Ltd", " Ltd",
        " Semiconductor", " Technology", " Technologies", " GmbH", " Limited"}) {
    const auto at = name.find(suffix);
    // The at > 0 test keeps a suffix that begins the name from emptying it.
    if (at != std::string::npos && at > 0) name.resize(at);
  }
  while (!name.empty() && (name.back() == ',' || name.back() == ' ')) name.pop_back();
  // A name reduced to nothing falls back to the full vendor string.
  return name.empty() ? vendor : name;
}

std::optional<std::string> PciIds::display_name(std::uint32_t vendor_id, std::uint32_t device_id) {
  const auto vendor_name = vendor(vendor_id);
  if (!vendor_name) return std::nullopt;
  const auto device_name = device(vendor_id, device_id);
  if (!device_name) return vendor_name;
  std::string body = *device_name;
  // "GA106 [GeForce RTX 3060]": the bracket holds the marketing name.
  const auto open = body.rfind('[');
  // Only a bracket that closes the name and holds at least one character is used: "GA106 [GeForce
  // RTX 3060]" gives "GeForce RTX 3060", while a trailing "[]" is left as it is.
  if (open != std::string::npos && body.back() == ']' && body.size() > open + 2) {
    body = body.substr(open + 1, body.size() - open - 2);
  }
  const std::string short_name = short_vendor_name(*vendor_name);
  // A device name that already begins with the short vendor name is returned alone, so the vendor
  // is not written twice.
  if (body.compare(0, short_name.size(), short_name) == 0) return body;
  return short_name + " " + body;
}

}  // namespace kovatune::probes::inventory::linux_host
