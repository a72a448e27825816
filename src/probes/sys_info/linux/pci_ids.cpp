#include "probes/sys_info/linux/pci_ids.hpp"

#include <cstdio>

#include "common/fs.hpp"

namespace kovatune::probes::inventory::linux_host {
namespace {

std::string hex4(std::uint32_t id) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", id & 0xFFFFu);
  return buf;
}

std::string line_at(const std::string& text, std::size_t pos) {
  const auto end = text.find('\n', pos);
  std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Start of the vendor's line, or npos. Vendor lines begin in column 0.
std::size_t find_vendor(const std::string& text, std::uint32_t vendor_id) {
  const std::string key = hex4(vendor_id) + "  ";
  if (text.compare(0, key.size(), key) == 0) return 0;
  const auto at = text.find("\n" + key);
  return at == std::string::npos ? at : at + 1;
}

}  // namespace

const std::string* PciIds::text() {
  if (!loaded_) {
    loaded_ = true;
    for (const char* path : {"/usr/share/hwdata/pci.ids", "/usr/share/misc/pci.ids"}) {
      text_ = fs::read_file(fs::under(root_, path));
      if (text_) break;
    }
  }
  return text_ ? &*text_ : nullptr;
}

std::optional<std::string> PciIds::vendor(std::uint32_t vendor_id) {
  const auto* t = text();
  if (!t) return std::nullopt;
  const auto at = find_vendor(*t, vendor_id);
  if (at == std::string::npos) return std::nullopt;
  return line_at(*t, at + 6);
}

std::optional<std::string> PciIds::device(std::uint32_t vendor_id, std::uint32_t device_id) {
  const auto* t = text();
  if (!t) return std::nullopt;
  auto at = find_vendor(*t, vendor_id);
  if (at == std::string::npos) return std::nullopt;
  const std::string key = "\n\t" + hex4(device_id) + "  ";
  // The vendor's block ends at the next line that starts in column 0 with a
  // hex digit; comments and subsystem lines stay inside it.
  std::size_t pos = t->find('\n', at);
  while (pos != std::string::npos && pos + 1 < t->size()) {
    const char c = (*t)[pos + 1];
    if (c != '\t' && c != '#' && c != '\n') break;
    if (t->compare(pos, key.size(), key) == 0) return line_at(*t, pos + key.size());
    pos = t->find('\n', pos + 1);
  }
  return std::nullopt;
}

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
    if (at != std::string::npos && at > 0) name.resize(at);
  }
  while (!name.empty() && (name.back() == ',' || name.back() == ' ')) name.pop_back();
  return name.empty() ? vendor : name;
}

std::optional<std::string> PciIds::display_name(std::uint32_t vendor_id, std::uint32_t device_id) {
  const auto vendor_name = vendor(vendor_id);
  const auto device_name = device(vendor_id, device_id);
  if (!device_name) return vendor_name;
  std::string body = *device_name;
  // "GA106 [GeForce RTX 3060]": the bracket holds the marketing name.
  const auto open = body.rfind('[');
  if (open != std::string::npos && body.back() == ']' && body.size() > open + 2) {
    body = body.substr(open + 1, body.size() - open - 2);
  }
  if (!vendor_name) return body;
  const std::string short_name = short_vendor_name(*vendor_name);
  if (body.compare(0, short_name.size(), short_name) == 0) return body;
  return short_name + " " + body;
}

}  // namespace kovatune::probes::inventory::linux_host
