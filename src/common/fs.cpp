#include "common/fs.hpp"

#include <charconv>
#include <fstream>

namespace kovatune::fs {

std::filesystem::path under(const std::filesystem::path& root, std::string_view absolute) {
  std::string_view rel = absolute;
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  if (root.empty()) return std::filesystem::path("/") / rel;
  return root / rel;
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buf[8192];
  while (out.size() < limit && in.read(buf, sizeof buf).gcount() > 0) {
    out.append(buf, static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) return std::nullopt;
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::optional<std::string> read_line(const std::filesystem::path& path) {
  auto text = read_file(path, 64u << 10);
  if (!text) return std::nullopt;
  std::string_view s = *text;
  s = s.substr(0, s.find('\n'));
  const auto first = s.find_first_not_of(" \t\r\f\v");
  if (first == std::string_view::npos) return std::string();
  const auto last = s.find_last_not_of(" \t\r\f\v");
  return std::string(s.substr(first, last - first + 1));
}

std::optional<std::int64_t> read_int(const std::filesystem::path& path) {
  auto line = read_line(path);
  if (!line || line->empty()) return std::nullopt;
  std::int64_t value = 0;
  const char* begin = line->data();
  const char* end = begin + line->size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace kovatune::fs
