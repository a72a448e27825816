#include "common/fs.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kovatune::fs {

std::filesystem::path under(const std::filesystem::path& root, std::string_view absolute) {
  std::string_view rel = absolute;
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  if (root.empty()) return std::filesystem::path("/") / rel;
  return root / rel;
}

#ifdef _WIN32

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

std::optional<std::string> read_text(const std::filesystem::path& path, std::size_t limit,
                                     ReadBudget* budget, bool* ended_at_nul) {
  if (ended_at_nul) *ended_at_nul = false;
  if (budget) {
    if (budget->left() == 0) return std::nullopt;
    limit = std::min(limit, budget->left());
  }
  auto text = read_file(path, limit);
  if (!text) return std::nullopt;
  if (const auto nul = text->find('\0'); nul != std::string::npos) {
    text->resize(nul);
    if (ended_at_nul) *ended_at_nul = true;
  }
  if (budget) budget->spend(text->size());
  return text;
}

#else

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// One read(), retried when a signal interrupts it; -1 on failure.
ssize_t read_some(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The file opened without blocking, or a descriptor of -1 unless it is a
// regular file; `stated` is the length it states (0 when it states none).
Descriptor open_regular(const std::filesystem::path& path, std::size_t& stated) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  stated = fd >= 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  return Descriptor(fd);
}

}  // namespace

// Opening a FIFO for reading waits for a writer and a terminal may wait for
// a line, so the file is opened without blocking and read only when it turns
// out to be a regular file (procfs and sysfs files are regular too). Any
// other kind of file reads as unreadable.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
  // A file is read up to the length it states when it is opened (a file
  // that grows meanwhile is read as it was); procfs states 0 for files that
  // do have content, and those are read to their end.
  std::size_t stated = 0;
  const Descriptor fd = open_regular(path, stated);
  if (fd.get() < 0) return std::nullopt;
  const std::size_t want = stated > 0 ? std::min(stated, limit) : limit;
  std::string out;
  out.resize(stated > 0 ? want : std::min(want, std::size_t{8192}));
  std::size_t used = 0;
  while (used < want) {
    if (used == out.size()) out.resize(std::min(want, out.size() * 2));
    const ssize_t got = read_some(fd.get(), out.data() + used, out.size() - used);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  out.resize(used);
  return out;
}

std::optional<std::string> read_text(const std::filesystem::path& path, std::size_t limit,
                                     ReadBudget* budget, bool* ended_at_nul) {
  if (ended_at_nul) *ended_at_nul = false;
  if (budget) {
    if (budget->left() == 0) return std::nullopt;
    limit = std::min(limit, budget->left());
  }
  std::size_t stated = 0;
  const Descriptor fd = open_regular(path, stated);
  if (fd.get() < 0) return std::nullopt;
  const std::size_t want = stated > 0 ? std::min(stated, limit) : limit;
  std::string out;
  out.resize(std::min(want, std::size_t{4096}));
  std::size_t used = 0;
  while (used < want) {
    // Past a first chunk of text, the rest of the stated length at once.
    if (used == out.size()) out.resize(stated > 0 ? want : std::min(want, out.size() * 2));
    const ssize_t got = read_some(fd.get(), out.data() + used, out.size() - used);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    const auto* nul = std::memchr(out.data() + used, '\0', static_cast<std::size_t>(got));
    if (nul) {
      used = static_cast<std::size_t>(static_cast<const char*>(nul) - out.data());
      if (ended_at_nul) *ended_at_nul = true;
      break;
    }
    used += static_cast<std::size_t>(got);
  }
  out.resize(used);
  if (budget) budget->spend(used);
  return out;
}

#endif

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
