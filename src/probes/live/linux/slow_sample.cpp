/*
 * Reads the slow live sample on Linux: the mean processor clock, the summed graphics load, and the
 * process and thread counts, each from procfs or sysfs paths that fs::under places under a root
 * prefix. read_slow_sample calls cpu_mhz, gpu_busy_percent and count_tasks in turn and packs their
 * optional results into one JSON object. cpu_mhz prefers the cpufreq file of each CPU that
 * parse_cpu_list finds online and falls back to /proc/cpuinfo. count_tasks walks /proc through one
 * directory descriptor, and threads_of tries a cheap link count before parsing a stat file.
 */
#include "probes/live/linux/slow_sample.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/fs.hpp"
#include "common/text.hpp"

namespace kovatune::probes::linux_live {
namespace {

// Lets unique_ptr close the DIR stream on every return path, including the early returns inside
// the readdir loops.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Accepts a token only when from_chars consumes all of it, so "12a", "" and a value out of T's
// range all give nullopt.
template <typename T>
std::optional<T> parse_number(std::string_view token) {
  T value{};
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  if (token.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

bool all_digits(std::string_view name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Strips spaces, tabs, CR and LF at both ends; an empty or all-blank input gives an empty view, so
// "  cpu MHz\t" becomes "cpu MHz".
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Mean of count clocks, rounded half to even: a sum of 5001 over 2 CPUs gives 2500.5, which
// becomes 2500. The !(mhz > 0) form also rejects NaN.
std::optional<std::int64_t> positive_mhz(double sum, std::size_t count) {
  if (count == 0) return std::nullopt;
  const double mhz = text::round_half_even(sum / static_cast<double>(count));
  if (!(mhz > 0)) return std::nullopt;
  return static_cast<std::int64_t>(mhz);
}

std::optional<std::int64_t> cpuinfo_mhz(const std::filesystem::path& root) {
  const auto text = fs::read_file(fs::under(root, "/proc/cpuinfo"));
  if (!text) return std::nullopt;
  double sum = 0;
  std::size_t count = 0;
  std::string_view rest = *text;
  // A last line without a newline has end == npos, so the whole rest is consumed and the loop
  // ends.
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const auto colon = line.find(':');
    // Only keys that trim to exactly "cpu MHz" count; lines without a colon are skipped.
    if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "cpu MHz") continue;
    // A value that does not parse as a whole number is left out of both the sum and the count, so
    // it never drags the mean down.
    if (const auto mhz = parse_number<double>(trim(line.substr(colon + 1)))) {
      sum += *mhz;
      ++count;
    }
  }
  return positive_mhz(sum, count);
}

// Threads of one process from the 20th field of /proc/<pid>/stat, read
// after the last ')' since the command name may hold spaces and brackets.
std::optional<std::int64_t> stat_threads(int proc_fd, const char* pid) {
  const std::string path = std::string(pid) + "/stat";
  // The path is relative to proc_fd, so it resolves inside the listed /proc even under a root
  // prefix.
  const int fd = ::openat(proc_fd, path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[1024];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  // Zero bytes or a failed read means no count; the caller then decides whether the process still
  // exists.
  if (n <= 0) return std::nullopt;
  std::string_view s(buf, static_cast<std::size_t>(n));
  const auto paren = s.rfind(')');
  if (paren == std::string_view::npos) return std::nullopt;
  s.remove_prefix(paren + 1);
  // Fields after the name: state is field 3, num_threads field 20.
  std::string_view token;
  // Each pass skips leading spaces and takes one token, so after the pass for field 20 token holds
  // num_threads; a line that runs out earlier gives nullopt.
  for (int field = 3; field <= 20; ++field) {
    const auto begin = s.find_first_not_of(' ');
    if (begin == std::string_view::npos) return std::nullopt;
    s.remove_prefix(begin);
    token = s.substr(0, s.find(' '));
    s.remove_prefix(token.size());
  }
  // Trimming drops a trailing newline in case field 20 ends the line.
  return parse_number<std::int64_t>(trim(token));
}

// procfs gives /proc/<pid>/task a link count of 2 plus the number of threads
// (as any directory with one subdirectory per thread would have), and one
// fstatat is about three times cheaper than opening and parsing the stat
// file, whose text the kernel builds on every read. The stat file answers
// where the count is not plausible.
std::optional<std::int64_t> threads_of(int proc_fd, const char* pid) {
  const std::string task = std::string(pid) + "/task";
  struct stat info {};
  if (::fstatat(proc_fd, task.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode) &&
      info.st_nlink >= 3) {
    // A count of 3 or more means at least one thread: a link count of 7 gives 5 threads; lower
    // counts fall through to the stat file.
    return static_cast<std::int64_t>(info.st_nlink) - 2;
  }
  return stat_threads(proc_fd, pid);
}

}  // namespace

// Expands comma-separated ranges: "0-3,6" gives {0, 1, 2, 3, 6}. One malformed range discards the
// whole list, and blank text gives an empty list.
std::vector<unsigned> parse_cpu_list(std::string_view text) {
  std::vector<unsigned> cpus;
  text = trim(text);
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view range = text.substr(0, comma);
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    const auto dash = range.find('-');
    const auto first = parse_number<unsigned>(range.substr(0, dash));
    const auto last =
        dash == std::string_view::npos ? first : parse_number<unsigned>(range.substr(dash + 1));
    // A range beyond any real machine is a malformed file, not 4 billion CPUs.
    if (!first || !last || *last < *first || *last - *first > 65536) return {};
    for (unsigned cpu = *first; cpu <= *last; ++cpu) cpus.push_back(cpu);
  }
  return cpus;
}

std::optional<std::int64_t> cpu_mhz(const std::filesystem::path& root) {
  const auto online = fs::read_file(fs::under(root, "/sys/devices/system/cpu/online"), 64u << 10);
  double sum = 0;
  std::size_t count = 0;
  if (online) {
    for (const unsigned cpu : parse_cpu_list(*online)) {
      const std::string path =
          "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_cur_freq";
      // Converts kHz to MHz, e.g. 2400000 becomes 2400.0; an unreadable or non-positive file is
      // skipped.
      if (const auto khz = fs::read_int(fs::under(root, path)); khz && *khz > 0) {
        sum += static_cast<double>(*khz) / 1000.0;
        ++count;
      }
    }
  }
  // /proc/cpuinfo is consulted only when no cpufreq value was read at all, so the two sources are
  // never mixed into one mean.
  if (count > 0) return positive_mhz(sum, count);
  return cpuinfo_mhz(root);
}

std::optional<std::int64_t> gpu_busy_percent(const std::filesystem::path& root) {
  const DirHandle dir(::opendir(fs::under(root, "/sys/class/drm").c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::int64_t> sum;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // "card0" is a device; "card0-HDMI-A-1" is one of its connectors.
    if (name.substr(0, 4) != "card" || !all_digits(name.substr(4))) continue;
    const std::string path = "/sys/class/drm/" + std::string(name) + "/device/gpu_busy_percent";
    if (const auto busy = fs::read_int(fs::under(root, path)); busy && *busy >= 0) {
      // sum starts as nullopt so a single card reading 0 still yields 0 rather than nullopt; cards
      // at 70 and 50 give 120, which the next step caps at 100.
      sum = sum.value_or(0) + *busy;
    }
  }
  if (sum) sum = std::min<std::int64_t>(*sum, 100);
  return sum;
}

TaskCounts count_tasks(const std::filesystem::path& root) {
  const DirHandle dir(::opendir(fs::under(root, "/proc").c_str()));
  // Without a readable /proc both counts stay nullopt, so the record shows null rather than 0.
  if (!dir) return {};
  // One descriptor for the listed directory lets every per-process fstatat, openat and faccessat
  // resolve relative to it.
  const int proc_fd = ::dirfd(dir.get());
  std::int64_t procs = 0;
  std::int64_t threads = 0;
  std::int64_t with_threads = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    // Only all-digit names are process directories; "self" and the other files are skipped.
    if (!all_digits(entry->d_name)) continue;
    const auto count = threads_of(proc_fd, entry->d_name);
    // A process that ended between the listing and the read is gone; one
    // whose stat is unreadable still counts as a process.
    if (!count && ::faccessat(proc_fd, entry->d_name, F_OK, 0) != 0) continue;
    ++procs;
    if (count) {
      threads += *count;
      ++with_threads;
    }
  }
  TaskCounts counts;
  counts.procs = procs;
  // threads stays nullopt when no process gave a count, so a total of 0 is never reported from
  // nothing.
  if (with_threads > 0) counts.threads = threads;
  return counts;
}

Json read_slow_sample(const std::filesystem::path& root) {
  const auto mhz = cpu_mhz(root);
  const auto gpu = gpu_busy_percent(root);
  const auto tasks = count_tasks(root);
  // The whole sample is null only when all four figures are absent; otherwise absent members
  // become null individually.
  if (!mhz && !gpu && !tasks.procs && !tasks.threads) return nullptr;
  const auto member = [](const std::optional<std::int64_t>& v) {
    return v ? Json(*v) : Json(nullptr);
  };
  return Json{{"cpuMhz", member(mhz)},
              {"gpuPct", member(gpu)},
              {"procs", member(tasks.procs)},
              {"threads", member(tasks.threads)}};
}

}  // namespace kovatune::probes::linux_live
