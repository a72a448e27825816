/*
 * Samples CPU load, memory and the mount list from /proc under root_, keeping one descriptor per
 * file open and rewinding it for each sample instead of reopening it. Every read lands in the
 * shared buffer_, so a view returned by reread is valid only until the next reread. The parse
 * functions hold no state and work on plain text. ProcSampler keeps the state between calls: the
 * previous CPU times, so a load needs two successful samples, and a mount list cached while
 * mountinfo is on procfs and poll reports no change.
 */
#include "probes/live/linux/proc_sampler.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <utility>

#include "common/fs.hpp"

namespace kovatune::probes::linux_live {
namespace {

// The initial buffer size, and also the least free space that is kept before each read.
constexpr std::size_t kChunk = 4096;
// This is the f_type that statfs reports for procfs.
constexpr long kProcSuperMagic = 0x9fa0;

// A file under a fixture root is usually a regular file and fails this test. That keeps
// list_volumes from caching it, because a regular file never reports POLLPRI.
bool is_procfs(int fd) {
  struct statfs info {};
  return ::fstatfs(fd, &info) == 0 && static_cast<long>(info.f_type) == kProcSuperMagic;
}

// True when the mount table may have changed since the descriptor was last
// polled (or opened).
bool mount_table_changed(int fd) {
  // A zero timeout means poll only checks and never blocks.
  pollfd entry{fd, POLLPRI, 0};
  const int ready = ::poll(&entry, 1, 0);
  // No ready descriptor means unchanged. A poll error counts as a change, which forces a reread.
  return ready != 0 && (ready < 0 || (entry.revents & (POLLPRI | POLLERR | POLLNVAL)) != 0);
}

// Skips spaces and tabs, then cuts at a space, tab, newline or the end, and advances s past the
// token. For example, "  cpu 12" gives "cpu" and leaves " 12". Only whitespace left gives an empty
// token and empties s.
std::string_view next_token(std::string_view& s) {
  const auto begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) {
    s = {};
    return {};
  }
  s.remove_prefix(begin);
  const auto end = s.find_first_of(" \t\n");
  const std::string_view token = s.substr(0, end);
  s.remove_prefix(token.size());
  return token;
}

std::optional<std::uint64_t> to_u64(std::string_view token) {
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // Rejects empty text, trailing characters ("12kB" stops at 'k'), a sign and values above 2^64-1.
  if (ec != std::errc() || ptr != token.data() + token.size() || token.empty()) return std::nullopt;
  return value;
}

// "\040" style escapes of mountinfo (space, tab, newline, backslash).
std::string unescape_mount_point(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The three digits sit at i+1..i+3, so i+3 must be a valid index. Otherwise the backslash is
    // copied as it is.
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string_view digits = s.substr(i + 1, 3);
      bool octal = digits.size() == 3;
      for (const char c : digits) octal = octal && c >= '0' && c <= '7';
      if (octal) {
        // For example, "\040" gives (0<<6)|(4<<3)|0 = 32, a space.
        out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) |
                                 (digits[2] - '0'));
        // Together with the loop's ++i, this moves past the backslash and all three digits.
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

// The descriptor held here is closed before the other's is taken. Self-assignment changes nothing.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

std::optional<CpuTimes> parse_cpu_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  // Only the aggregate line counts: the compare is exact, so "cpu0" is rejected.
  if (next_token(line) != "cpu") return std::nullopt;
  CpuTimes times;
  std::size_t count = 0;
  for (; count < times.fields.size(); ++count) {
    const std::string_view token = next_token(line);
    if (token.empty()) break;
    const auto value = to_u64(token);
    if (!value) return std::nullopt;
    times.fields[count] = *value;
  }
  // user, nice, system and idle exist on every kernel; later ones may not.
  if (count < 4) return std::nullopt;
  return times;
}

// Sums each field's change between samples, counting a field that went backwards as 0. Busy share
// = (total - idle - iowait) / total. For example, deltas 30, 0, 20, 50 give total 100 and idle 50,
// so the result is 50.0. No elapsed ticks gives nullopt.
std::optional<double> load_between(const CpuTimes& before, const CpuTimes& after) {
  std::uint64_t total = 0;
  std::uint64_t idle = 0;
  for (std::size_t i = 0; i < after.fields.size(); ++i) {
    const std::uint64_t delta =
        after.fields[i] > before.fields[i] ? after.fields[i] - before.fields[i] : 0;
    total += delta;
    if (i == 3 || i == 4) idle += delta;  // idle, iowait
  }
  if (total == 0) return std::nullopt;
  return 100.0 * static_cast<double>(total - idle) / static_cast<double>(total);
}

// Scans lines until both MemTotal and MemAvailable are found. A value that doesn't parse leaves
// its slot empty for a later line. For example, "MemTotal: 16384 kB" gives 16777216 bytes. Missing
// either key gives nullopt.
std::optional<MemoryFigures> parse_meminfo(std::string_view text) {
  std::optional<std::uint64_t> total;
  std::optional<std::uint64_t> available;
  while (!text.empty() && !(total && available)) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string_view key = next_token(line);
    std::optional<std::uint64_t>* slot = key == "MemTotal:"       ? &total
                                         : key == "MemAvailable:" ? &available
                                                                  : nullptr;
    if (!slot) continue;
    const auto value = to_u64(next_token(line));
    const std::string_view unit = next_token(line);
    if (!value) continue;
    // Every size in meminfo is in kibibytes, marked "kB".
    *slot = unit == "kB" ? *value * 1024 : *value;
  }
  if (!total || !available) return std::nullopt;
  return MemoryFigures{*total, *available};
}

// Takes the fifth field of each line and decodes its escapes. For example, "36 35 98:0 /
// /mnt\040disk rw" gives "/mnt disk". Lines with fewer than five fields are skipped.
std::vector<std::string> parse_mount_points(std::string_view text) {
  std::vector<std::string> mounts;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // mount id, parent id, major:minor, root, mount point, ...
    for (int skip = 0; skip < 4; ++skip) next_token(line);
    const std::string_view point = next_token(line);
    if (!point.empty()) mounts.push_back(unescape_mount_point(point));
  }
  return mounts;
}

ProcSampler::ProcSampler(std::filesystem::path root, fs::StatvfsCall statvfs_call)
    : root_(std::move(root)), statvfs_(statvfs_call) {
  buffer_.resize(kChunk);
}

// The descriptor is opened lazily under root_, and a failed open returns nullopt at once. An empty
// file gives an empty view, not nullopt. With first_line_only, reading stops after the first chunk
// that holds a newline, so the view may run past the first line.
std::optional<std::string_view> ProcSampler::reread(UniqueFd& fd, std::string_view source,
                                                    bool first_line_only) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!fd) {
      fd = UniqueFd(::open(fs::under(root_, source).c_str(), O_RDONLY | O_CLOEXEC));
      if (!fd) return std::nullopt;
    }
    // Sequential reads from a rewind, not pread at growing offsets: a proc
    // file regenerated for every positioned read would be built several times.
    bool failed = ::lseek(fd.get(), 0, SEEK_SET) != 0;
    std::size_t size = 0;
    while (!failed) {
      // The buffer doubles before a read whenever less than kChunk is free. For example, 4096
      // bytes read into 4096 leaves 0 free, so it grows to 8192.
      if (buffer_.size() - size < kChunk) buffer_.resize(buffer_.size() * 2);
      const ssize_t n = ::read(fd.get(), buffer_.data() + size, buffer_.size() - size);
      // A read interrupted by a signal is retried without counting as a failure.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      const std::string_view chunk(buffer_.data() + size, static_cast<std::size_t>(n));
      size += chunk.size();
      if (first_line_only && chunk.find('\n') != std::string_view::npos) break;
    }
    if (!failed) return std::string_view(buffer_.data(), size);
    // A descriptor that stopped working is opened afresh once.
    fd = UniqueFd();
  }
  return std::nullopt;
}

void ProcSampler::refresh_cpu() {
  const auto text = reread(stat_fd_, "/proc/stat", true);
  if (!text) return;
  const auto now = parse_cpu_line(*text);
  if (!now) return;
  // The first good sample only records previous_. A failed read or parse leaves previous_ and
  // load_ as they were, so the next load spans the gap.
  if (previous_) {
    if (const auto load = load_between(*previous_, *now)) load_ = static_cast<float>(*load);
  }
  previous_ = now;
}

void ProcSampler::refresh_memory() {
  const auto text = reread(meminfo_fd_, "/proc/meminfo", false);
  const auto figures = text ? parse_meminfo(*text) : std::nullopt;
  // On failure the figures are reset to the defaults instead of keeping stale values.
  memory_ = figures.value_or(MemoryFigures{});
}

std::vector<std::string> ProcSampler::list_volumes() {
  if (mounts_cached_ && mountinfo_fd_ && !mount_table_changed(mountinfo_fd_.get())) return mounts_;
  // The flag is cleared first, so a failed reread leaves no cache behind and returns an empty
  // list.
  mounts_cached_ = false;
  const auto text = reread(mountinfo_fd_, "/proc/self/mountinfo", false);
  if (!text) return {};
  mounts_ = parse_mount_points(*text);
  mounts_cached_ = is_procfs(mountinfo_fd_.get());
  return mounts_;
}

std::optional<VolumeSpace> ProcSampler::volume_space(const std::string& mount) {
  // The free space the user can write, as the inventory's volumes show it;
  // Windows' "total free bytes" has no reserved part to leave out.
  const auto space = fs::file_system_space(fs::under(root_, mount), statvfs_);
  if (!space) return std::nullopt;
  return VolumeSpace{static_cast<double>(space->total), static_cast<double>(space->available)};
}

}  // namespace kovatune::probes::linux_live
