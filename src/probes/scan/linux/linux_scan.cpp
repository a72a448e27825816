/*
 * Scans a Linux system, possibly under a root prefix, and builds a JSON report of pass/fail checks
 * plus counts of temp files, startup entries and processes. scan builds one Facts object, whose
 * constructor reads the process list, walks the temporary folders and counts autostart entries up
 * front; each row of kChecks then evaluates its lambda against those facts, and rows that give no
 * value are left out. File paths go through Environment::under, so a root prefix redirects /proc,
 * /sys and /etc. The temp walk is the heavy part: SharedWalk shares folders among up to four
 * threads, and walk_one lists each folder with getdents64, stays on the starting file system and
 * counts a hard-linked file's bytes once through a set shared under a mutex.
 */
#include "probes/scan/linux/linux_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/fs.hpp"
#include "common/mounts.hpp"
#include "common/text.hpp"
#include "probes/scan/rules.hpp"
#include "probes/scan/scan_pc.hpp"

namespace kovatune::probes {
// Scans the running system, using this process's mount table and environment variables.
Json collect_scan() { return linux_scan::scan(linux_scan::Environment::current()); }
}  // namespace kovatune::probes

namespace kovatune::probes::linux_scan {
namespace {

namespace rules = scan_rules;
using Value = rules::Value;

// Deleter for DirHandle, so a DIR from opendir is closed on every return path of list_names, early
// ones included.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values, which
// is undefined behaviour.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips spaces, tabs, CR and LF from both ends; an empty or all-blank view gives an empty view.
// Example: "  42\n" becomes "42".
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Accepts only a whole decimal int64 once outer blanks are trimmed: " 60 " gives 60, while "60 kB"
// gives nullopt because from_chars stops at the inner space. Overflow also gives nullopt.
Value parse_int(std::string_view s) {
  s = trim(s);
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// Picks out the process folders of /proc: "self", "1a" and the empty name are rejected.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An unopenable folder gives an empty list, so callers cannot tell it apart from an empty folder.
// The order is readdir's, which is why count_autostart sorts the result.
std::vector<std::string> list_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  DirHandle d(::opendir(dir.c_str()));
  if (!d) return names;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

// True only when inner lies strictly below outer on a component boundary: "/tmp/x" is within
// "/tmp", while "/tmpfoo" and "/tmp" itself are not. An outer of "/" contains every path, "/"
// included.
bool is_within(const std::string& inner, const std::string& outer) {
  if (outer == "/") return true;
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         inner[outer.size()] == '/';
}

// One SMBIOS memory-device record (type 17).
struct MemoryModule {
  // Rated speed read from the record, 0 when the record is too short to hold it.
  std::uint64_t speed = 0;
  // Configured speed, with the same rule for 0.
  std::uint64_t configured = 0;
};

// Assembles width bytes (at most 4) starting at offset at, least significant first; callers must
// make sure the bytes exist. Example: bytes 0x40 0x1F with width 2 give 0x1F40 = 8000.
std::uint32_t le(std::string_view raw, std::size_t at, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw[at + i])) << (8 * i);
  return v;
}

// A WORD field with its DWORD extension used when the word is 0xFFFF.
std::uint64_t speed_field(std::string_view raw, std::size_t len, std::size_t at, std::size_t ext) {
  // Bounds are checked against len, the record's declared length clipped to the bytes read, not
  // against raw.size().
  if (len < at + 2) return 0;
  const std::uint32_t w = le(raw, at, 2);
  // Example: a word of 0x0C80 is returned as 3200 directly.
  if (w != 0xFFFF) return w;
  // A word of 0xFFFF in a record too short to hold the DWORD at ext gives 0.
  return len >= ext + 4 ? le(raw, ext, 4) : 0;
}

std::optional<MemoryModule> parse_memory_device(std::string_view raw) {
  // The record must be type 17 and long enough for the size word at 0x0C..0x0D.
  if (raw.size() < 0x0E || static_cast<unsigned char>(raw[0]) != 17) return std::nullopt;
  // The length byte at offset 1 is clipped to the bytes actually read, so a header claiming more
  // cannot push reads past raw.
  const std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(raw[1]), raw.size());
  if (len < 0x0E) return std::nullopt;
  const std::uint32_t size = le(raw, 0x0C, 2);
  if (size == 0 || size == 0xFFFF) return std::nullopt;  // empty slot or unknown size
  // Rated speed is at 0x15 with its extension at 0x54; configured speed is at 0x20 with its
  // extension at 0x58.
  return MemoryModule{speed_field(raw, len, 0x15, 0x54), speed_field(raw, len, 0x20, 0x58)};
}

// The block device holding "/" as its sysfs folder, or empty when unknown.
std::filesystem::path root_disk(const Environment& env) {
  // An unreadable mountinfo gives an empty path, which the rotational row treats as a pass.
  const auto mountinfo = fs::read_file(env.under("/proc/self/mountinfo"));
  if (!mountinfo) return {};
  std::string majmin, source;
  std::string_view rest = *mountinfo;
  // For each line, field 4 is the mount point, field 2 is MAJ:MIN, and the mount source sits two
  // fields after the "-" separator.
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    const auto f = fs::mountinfo_fields(line);
    if (f.size() < 5 || f[4] != "/") continue;
    const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
    majmin = f[2];  // the last mount on "/" is the visible one
    // The source is left empty when there is no separator or too few fields after it.
    source = (dash != f.end() && dash + 2 < f.end()) ? std::string(*(dash + 2)) : std::string();
  }
  std::error_code ec;
  std::filesystem::path dev;
  // /sys/dev/block/MAJ:MIN is a link into the device's sysfs folder; canonical follows it and sets
  // ec when it is absent.
  if (!majmin.empty()) dev = std::filesystem::canonical(env.under("/sys/dev/block/" + majmin), ec);
  if (dev.empty() || ec) {
    // Btrfs and similar report an anonymous device number; the mount source
    // still names the partition.
    if (source.rfind("/dev/", 0) != 0) return {};
    // Example: a source of "/dev/sda2" is looked up as /sys/class/block/sda2.
    dev = std::filesystem::canonical(
        env.under("/sys/class/block/" + std::filesystem::path(source).filename().string()), ec);
    if (ec) return {};
  }
  // A partition's sysfs folder has a "partition" file and sits inside its whole disk's folder, so
  // sda2 becomes sda, whose queue/rotational the check reads.
  if (std::filesystem::exists(dev / "partition", ec)) dev = dev.parent_path();
  return dev;
}

// Virtual disks report rotational=1 because the kernel has no idea, not
// because it knows of a spinning disk behind them.
bool is_virtual_disk(const std::string& name) {
  // Matches on the start of the sysfs folder name, so "vda", "xvdb" and "loop0" all count as
  // virtual.
  for (std::string_view p : {"vd", "xvd", "loop", "nbd", "zram", "ram", "rbd"})
    if (name.rfind(p, 0) == 0) return true;
  return false;
}

}  // namespace

// Copies only the five variables the scan reads; unset ones are left out of vars rather than
// stored empty. The mount table is read once here and shared by later PathGuard instances and the
// walk.
Environment Environment::current() {
  Environment env;
  env.mounts = std::make_shared<const fs::MountTable>(fs::MountTable::of_process());
  for (std::string_view name :
       {"HOME", "TMPDIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
    // getenv needs a NUL-terminated name, hence the std::string copy of the view.
    if (const char* v = std::getenv(std::string(name).c_str())) env.vars.emplace(name, v);
  }
  return env;
}

// Gives the value only when it is set, non-empty and absolute; an empty or relative value such as
// "tmp" gives nullopt, so callers fall back to their defaults.
std::optional<std::string> Environment::path_var(std::string_view name) const {
  const auto it = vars.find(std::string(name));
  if (it == vars.end() || it->second.empty() || it->second.front() != '/') return std::nullopt;
  return it->second;
}

std::filesystem::path Environment::under(std::string_view absolute) const {
  return fs::under(root, absolute);
}

namespace {

// Owns one raw descriptor and closes it on destruction. Copying is disabled so each descriptor is
// closed once. A negative value is held but never closed, which lets walk_one wrap a failed
// openat.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A folder waiting to be listed. It is opened relative to an anchor, an
// open folder higher up, so that a path longer than PATH_MAX is still
// reached; `path` is its whole path while that is short enough for a mount
// point to lie there, and empty past that.
struct Folder {
  std::shared_ptr<const FileDescriptor> anchor;  // null: `relative` is absolute
  // Path passed to openat, relative to anchor; kept under kAnchorAfter by re-anchoring.
  std::string relative;
  // Used only for the mount-point test.
  std::string path;
  dev_t device = 0;  // of the folder the walk started in
  // Set only for the starting folders, whose device comes from fstat; subfolders inherit their
  // parent's device.
  bool top = true;
};

// Paths relative to their anchor are kept below this length; past it the
// folder being listed becomes the anchor of its subfolders.
constexpr std::size_t kAnchorAfter = 2048;

// What all walkers of one count share.
struct WalkRules {
  // When null, mount points are spotted only by a change of st_dev.
  const fs::MountTable* mounts = nullptr;
  // Guards linked, since every worker thread inserts into the same set.
  std::mutex linked_mutex;
  std::set<std::pair<dev_t, ino_t>> linked;  // files with more than one name
};

// Lists one folder: counts its regular files and hands back its subfolders.
// getdents64 straight into a buffer spares the stream set-up of a DIR, which
// adds up over thousands of small cache folders. The walk stays on the file
// system it started on: mount points (an AppImage's FUSE mount, a network
// share, /proc behind a link to "/") are neither entered nor looked at.
void walk_one(const Folder& dir, TempTally& tally, std::vector<Folder>& subdirs, WalkRules& rules) {
  // O_NOFOLLOW: a folder swapped for a link after it was listed is not entered.
  const FileDescriptor fd(::openat(dir.anchor ? dir.anchor->get() : AT_FDCWD, dir.relative.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // A folder that vanished or cannot be read adds nothing.
  if (fd.get() < 0) return;
  dev_t device = dir.device;
  // Only a starting folder needs fstat; a subfolder's device was already checked when it was
  // queued.
  if (dir.top) {
    struct stat own {};
    if (::fstat(fd.get(), &own) != 0) return;
    device = own.st_dev;
  }
  // Made at most once per listed folder and shared by all of its re-anchored subfolders, so the
  // duplicate descriptor stays open until the last of them has been listed.
  std::shared_ptr<const FileDescriptor> self_anchor;
  // dirent64 records are read in place from this buffer, so it must be aligned for them.
  alignas(dirent64) char buf[32768];
  for (;;) {
    // 0 marks the end of the folder and a negative value an error; either ends the listing.
    const ssize_t got = ::getdents64(fd.get(), buf, sizeof buf);
    if (got <= 0) return;
    // Records vary in length; d_reclen is the step to the next one.
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + at);
      at += e->d_reclen;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      std::string path;
      // A full path is built only while the parent's path is known and shorter than PATH_MAX.
      // Example: "/tmp" plus "a" gives "/tmp/a", and "/" plus "a" gives "/a" with no doubled
      // slash.
      if (!dir.path.empty() && dir.path.size() < PATH_MAX) {
        path = dir.path;
        if (path.back() != '/') path += '/';
        path += name;
        // A mount point is never looked at: stat would wait on a dead one.
        if (rules.mounts && rules.mounts->is_mount_point(path)) continue;
      }
      // d_type can be DT_UNKNOWN on some file systems, and a folder is always statted because its
      // st_dev is needed to spot a mount.
      unsigned char type = e->d_type;
      struct stat st {};
      bool have_stat = false;
      if (type == DT_UNKNOWN || type == DT_DIR) {
        // With AT_SYMLINK_NOFOLLOW a link to a folder stays a link and becomes DT_UNKNOWN, so it
        // is neither entered nor counted; an entry removed since the listing is skipped.
        if (::fstatat(fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        have_stat = true;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        if (st.st_dev != device) continue;  // another file system mounted here
        Folder child{dir.anchor, dir.relative, std::move(path), device, false};
        // Example: once the relative path plus the name reaches 2048 characters, the child is
        // reopened from this folder's descriptor with just its name, which starts the length over.
        if (child.relative.size() + std::strlen(name) >= kAnchorAfter) {
          if (!self_anchor) {
            // A duplicate is needed because fd closes when walk_one returns, while the children
            // are listed later, possibly on other threads.
            const int copy = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
            // Failing to duplicate drops only that subfolder.
            if (copy < 0) continue;
            self_anchor = std::make_shared<const FileDescriptor>(copy);
          }
          child.anchor = self_anchor;
          child.relative = name;
        } else {
          // Avoids a doubled slash when relative is "/".
          if (child.relative.back() != '/') child.relative += '/';
          child.relative += name;
        }
        subdirs.push_back(std::move(child));
      } else if (type == DT_REG) {
        // An entry reported as DT_REG has not been statted yet, and its size is needed.
        if (!have_stat && ::fstatat(fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Rechecked because the entry may have changed since the listing.
        if (!S_ISREG(st.st_mode)) continue;
        // Every name is counted as a file, but further down the bytes of a multiply-linked file
        // are added only for the first name seen.
        ++tally.files;
        // A file with several names takes its space once.
        if (st.st_nlink > 1) {
          std::lock_guard lock(rules.linked_mutex);
          // The (device, inode) pair names one file across folders and threads; whichever thread
          // inserts it first adds its bytes.
          if (!rules.linked.emplace(st.st_dev, st.st_ino).second) continue;
        }
        tally.bytes += static_cast<std::uint64_t>(st.st_size);
      }
    }
  }
}

// Folders shared out among a few threads. The walk costs one stat per file,
// mostly kernel entry and name lookup, so it only gets faster with more
// cores taking part; the totals are sums and do not depend on who counted.
class SharedWalk {
 public:
  // The starting folders become the first pending work; rules_ is shared by every worker.
  SharedWalk(std::vector<Folder> folders, const fs::MountTable* mounts)
      : pending_(std::move(folders)) {
    rules_.mounts = mounts;
  }

  // Takes folders until none is left and none is being listed (which could
  // still add some). Never throws: a failure stops every worker and is kept
  // for rethrow_if_failed.
  TempTally work() noexcept {
    // Each worker keeps its own tally, which count_files sums afterwards; found is reused from
    // folder to folder.
    TempTally tally;
    std::vector<Folder> found;
    std::unique_lock lock(mutex_);
    for (;;) {
      // The walk is over only when nothing is pending and no worker is busy, since a busy worker
      // may still queue subfolders.
      wake_.wait(lock, [&] { return failure_ || !pending_.empty() || busy_ == 0; });
      // Given the wait condition, an empty pending_ here means busy_ is 0, so nothing more can
      // arrive.
      if (failure_ || pending_.empty()) break;
      // Taking the newest folder first keeps the walk depth-first and the pending list short.
      Folder dir = std::move(pending_.back());
      pending_.pop_back();
      // busy_ is raised before the lock is released, so a worker that finds pending_ empty keeps
      // waiting instead of concluding the walk is done.
      ++busy_;
      lock.unlock();
      std::exception_ptr failed;
      try {
        walk_one(dir, tally, found, rules_);
      } catch (...) {
        failed = std::current_exception();
      }
      dir = Folder{};  // lets go of its anchor outside the lock
      lock.lock();
      --busy_;
      // push_back can throw; catching here keeps the lock held and busy_ consistent, and the error
      // is kept like a walk failure.
      try {
        for (auto& f : found) pending_.push_back(std::move(f));
      } catch (...) {
        if (!failed) failed = std::current_exception();
      }
      found.clear();
      // Only the first failure is kept; later ones are dropped.
      if (failed && !failure_) failure_ = failed;
      // Wakes the other workers only when one of them can act: new folders to take, the walk
      // finished, or a failure to stop on.
      if (failure_ || !pending_.empty() || busy_ == 0) wake_.notify_all();
    }
    return tally;
  }

  // Meant for after every worker has returned; failure_ is read without the lock.
  void rethrow_if_failed() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Folder> pending_;
  std::size_t busy_ = 0;
  std::exception_ptr failure_;
  WalkRules rules_;
};

// Totals are plain sums, so the order of merging does not change them.
void add(TempTally& into, const TempTally& more) {
  into.files += more.files;
  into.bytes += more.bytes;
}

}  // namespace

// Every worker must return before totals are read, and a failure in any worker is rethrown instead
// of giving partial totals.
TempTally count_files(const std::vector<std::string>& folders, const fs::MountTable* mounts) {
  std::vector<Folder> tops;
  // Starting folders are opened by absolute path without an anchor, and their device is taken from
  // fstat.
  for (const auto& folder : folders) tops.push_back(Folder{nullptr, folder, folder, 0, true});
  SharedWalk walk(std::move(tops), mounts);
  // hardware_concurrency may return 0; the clamp gives 1 to 4 workers. Example: 16 cores give 4
  // workers, namely 3 helpers plus the calling thread.
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  // Sized before any thread starts, so the references the helpers hold stay valid.
  std::vector<TempTally> helper_tallies(cores - 1);
  TempTally tally;
  {
    // jthread joins at the end of this block, so every helper has finished before the tallies are
    // read and before walk is destroyed.
    std::vector<std::jthread> helpers;
    for (auto& helper_tally : helper_tallies) {
      try {
        // When a thread cannot be created, the remaining tallies stay zero and fewer workers share
        // the same folders.
        helpers.emplace_back([&walk, &helper_tally] { helper_tally = walk.work(); });
      } catch (const std::system_error&) {
        break;  // no thread to spare: fewer workers, same totals
      }
    }
    // The calling thread works too, so the walk proceeds even if no helper started.
    tally = walk.work();
  }
  walk.rethrow_if_failed();
  for (const auto& helper_tally : helper_tallies) add(tally, helper_tally);
  return tally;
}

// Passes no mount table, so mount points are excluded only by the device comparison.
TempTally count_files(const std::string& folder) {
  return count_files(std::vector<std::string>{folder});
}

// The candidates are the five folders named in the disk row; missing ones and non-folders are
// dropped after resolving.
std::vector<std::string> temp_folders(const Environment& env) {
  std::vector<std::string> named;
  // TMPDIR is used only when it is absolute; otherwise /tmp is used.
  named.push_back(env.path_var("TMPDIR").value_or("/tmp"));
  named.emplace_back("/var/tmp");
  // XDG_CACHE_HOME replaces $HOME/.cache instead of being added to it.
  if (auto cache = env.path_var("XDG_CACHE_HOME")) {
    named.push_back(*cache);
  } else if (auto home = env.path_var("HOME")) {
    named.push_back(*home + "/.cache");
  }
  named.emplace_back("/var/crash");
  named.emplace_back("/var/cache/apt/archives");

  std::vector<std::string> real;
  fs::PathGuard guard(env.mounts);
  for (const auto& n : named) {
    std::error_code ec;
    const auto p = guard.real_path(env.under(n));
    if (!p || !std::filesystem::is_directory(*p, ec)) continue;
    real.push_back(p->string());
  }
  // Repeats and nested folders would count the same files twice.
  std::vector<std::string> kept;
  // Example: "/tmp", "/tmp/cache" and "/tmp" keep only the first "/tmp"; the nested folder is
  // dropped by is_within, and the repeat because an equal path came earlier.
  for (std::size_t i = 0; i < real.size(); ++i) {
    bool drop = false;
    for (std::size_t j = 0; j < real.size() && !drop; ++j) {
      if (i == j) continue;
      // is_within is false for equal paths, so the j < i test keeps the first of a set of repeats
      // and drops the rest.
      drop = is_within(real[i], real[j]) || (j < i && real[i] == real[j]);
    }
    if (!drop) kept.push_back(real[i]);
  }
  return kept;
}

// Uses the scan's mount table, so mount points below the temp folders are skipped by path before
// any stat.
TempTally count_temp_files(const Environment& env) {
  return count_files(temp_folders(env), env.mounts.get());
}

// Read the way a session manager loads a key file: UTF-8 text whose lines
// are blank, comments, group headers or Key=Value, with no key before the
// first group. Anything else (an empty file, random bytes, UTF-16, a byte
// order mark before the first group) is not an entry and starts nothing.
bool starts_at_login(std::string_view text) {
  // A NUL byte or invalid UTF-8 anywhere rejects the whole file.
  if (text.find('\0') != std::string_view::npos || !kovatune::text::is_valid_utf8(text))
    return false;
  // in_group notes that some header came before; in_main whether the current group is [Desktop
  // Entry]; seen_main whether that group ever appeared.
  bool in_group = false, in_main = false, seen_main = false;
  // starts stays true unless Hidden=true or X-GNOME-Autostart-enabled=false turns it off.
  bool application = false, starts = true;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    const std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // A comment is only a line whose first non-blank character is '#'.
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // A header line that does not end in ']' rejects the file.
      if (line.back() != ']') return false;
      in_group = true;
      in_main = line == "[Desktop Entry]";
      seen_main = seen_main || in_main;
      continue;
    }
    const auto eq = line.find('=');
    // A key before any header, or a line with no '=', rejects the file.
    if (!in_group || eq == std::string_view::npos) return false;
    // Lines of other groups are checked for shape but their keys are ignored.
    if (!in_main) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view raw = trim(line.substr(eq + 1));
    const std::string value = lower(raw);
    // Type is compared case-sensitively and the last one wins; Hidden and the autostart flag are
    // compared lowercased. Example: Type=Application with Hidden=TRUE does not start.
    if (key == "Type") application = raw == "Application";
    if (key == "Hidden" && value == "true") starts = false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") starts = false;
  }
  // Example: a file with only "[Other]" and "Type=Application" gives false, since the main group
  // never appeared.
  return seen_main && application && starts;
}

// Real autostart folders hold a few dozen entries of a few KiB.
constexpr std::size_t kAutostartText = 32u << 20;

// The user folder goes first and then each system folder in order, which matters because an
// earlier folder's entry shadows a later one of the same name.
std::int64_t count_autostart(const Environment& env) {
  std::vector<std::string> dirs;
  if (auto config = env.path_var("XDG_CONFIG_HOME")) {
    dirs.push_back(*config + "/autostart");
  } else if (auto home = env.path_var("HOME")) {
    dirs.push_back(*home + "/.config/autostart");
  }
  std::string system_dirs = "/etc/xdg";
  // XDG_CONFIG_DIRS replaces /etc/xdg when set and non-empty.
  if (auto it = env.vars.find("XDG_CONFIG_DIRS"); it != env.vars.end() && !it->second.empty())
    system_dirs = it->second;
  // Example: "/etc/xdg:relative:/usr/etc" gives /etc/xdg/autostart and /usr/etc/autostart; the
  // relative part is skipped.
  std::string_view rest = system_dirs;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view one = rest.substr(0, colon);
    if (!one.empty() && one.front() == '/') dirs.push_back(std::string(one) + "/autostart");
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }

  std::set<std::string> seen;
  std::int64_t count = 0;
  // One budget covers every file read below, capping the total text read.
  fs::ReadBudget budget(kAutostartText);
  fs::PathGuard guard(env.mounts);
  for (const auto& dir : dirs) {
    const auto folder = guard.real_path(env.under(dir));
    if (!folder) continue;
    auto names = list_names(*folder);
    // Sorting makes the order in which a folder's entries are handled independent of readdir.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      // The name must be longer than ".desktop", so a file named just ".desktop" is skipped.
      if (name.size() <= 8 || name.compare(name.size() - 8, 8, ".desktop") != 0) continue;
      if (!seen.insert(name).second) continue;  // an earlier folder's entry wins
      // A NUL makes the file junk; its text is not read past it.
      bool junk = false;
      // Only a link needs resolving: the folder is a real path already.
      struct stat st {};
      auto file = std::make_optional(*folder / name);
      // A plain file is read at its own path; a link, or an entry lstat cannot read, is resolved
      // through the guard first.
      if (::lstat(file->c_str(), &st) != 0 || S_ISLNK(st.st_mode)) file = guard.real_path(*file);
      if (!file) continue;
      // Each file is read up to 1 MiB and also charged to the shared budget.
      const auto text = fs::read_text(*file, 1u << 20, &budget, &junk);
      if (text && !junk && starts_at_login(*text)) ++count;
    }
  }
  return count;
}

// Every numeric folder counts as a process even if its comm cannot be read; names is a set, so
// twenty processes of one name add a single entry.
ProcessTable read_processes(const Environment& env) {
  ProcessTable table;
  const auto proc = env.under("/proc");
  for (const auto& name : list_names(proc)) {
    if (!all_digits(name)) continue;
    ++table.count;
    if (auto comm = fs::read_line(proc / name / "comm")) table.names.insert(*comm);
  }
  return table;
}

// What the table's rows read, gathered once per scan.
class Facts {
 public:
  // Members are built in declaration order, so the processes are read, then the temp folders
  // walked, then the autostart entries counted, each once. env_ is a reference, so the Environment
  // must outlive Facts.
  explicit Facts(const Environment& env)
      : env_(env),
        procs_(read_processes(env)),
        temp_(count_temp_files(env)),
        startup_(count_autostart(env)) {}

  const Environment& env() const { return env_; }
  const ProcessTable& procs() const { return procs_; }
  const TempTally& temp() const { return temp_; }
  std::int64_t startup() const { return startup_; }

  // First line of a file under the root prefix.
  std::optional<std::string> line(std::string_view absolute) const {
    return fs::read_line(env_.under(absolute));
  }
  // Whole file under the root prefix, read up to 1 MiB.
  std::optional<std::string> text(std::string_view absolute) const {
    return fs::read_file(env_.under(absolute), 1u << 20);
  }
  // A value that is not a number counts as missing.
  Value integer(std::string_view absolute) const {
    const auto l = line(absolute);
    return l ? parse_int(*l) : std::nullopt;
  }
  // The entry itself: systemd enables a unit with a link whose absolute target
  // would lead out of a root prefix.
  bool exists(std::string_view absolute) const {
    struct stat st {};
    return ::lstat(env_.under(absolute).c_str(), &st) == 0;
  }
  // Exact match against comm names, which the kernel shortens to 15 bytes.
  bool running(std::initializer_list<std::string_view> comms) const {
    return std::any_of(comms.begin(), comms.end(),
                       [&](std::string_view c) { return procs_.names.count(std::string(c)) > 0; });
  }
  // The choice marked "[...]" in a sysfs list such as "default [performance]".
  std::optional<std::string> selected(std::string_view absolute) const {
    // Example: "[default] performance powersave" gives "default".
    const auto l = line(absolute);
    if (!l) return std::nullopt;
    const auto open = l->find('['), close = l->find(']');
    // With no well-ordered bracket pair, the whole line is returned.
    if (open == std::string::npos || close == std::string::npos || close < open) return *l;
    return l->substr(open + 1, close - open - 1);
  }
  // "KEY=value" of a shell-style settings file, quotes removed.
  std::optional<std::string> setting(std::string_view absolute, std::string_view key) const {
    // The key must start the trimmed line and be followed directly by '=', so "KEY = 1" and
    // "export KEY=1" are not matched.
    const auto t = text(absolute);
    if (!t) return std::nullopt;
    std::optional<std::string> found;
    std::string_view rest = *t;
    while (!rest.empty()) {
      const auto nl = rest.find('\n');
      const std::string_view l = trim(rest.substr(0, nl));
      rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
      if (l.size() <= key.size() || l.compare(0, key.size(), key) != 0 || l[key.size()] != '=')
        continue;
      std::string_view v = trim(l.substr(key.size() + 1));
      // Quotes are stripped only when the same kind opens and closes the value: "\"5\"" gives 5,
      // while "\"5" is kept as is.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      found = std::string(v);  // the last assignment wins, as in the shell
    }
    return found;
  }
  // Each call lists and reads the records again; two rows call it, so they are read twice per
  // scan.
  std::vector<MemoryModule> memory_modules() const {
    std::vector<MemoryModule> mods;
    const auto entries = env_.under("/sys/firmware/dmi/entries");
    for (const auto& name : list_names(entries)) {
      if (name.rfind("17-", 0) != 0) continue;
      // Each raw record is read up to 4096 bytes; records not of type 17 with a nonzero, known
      // size are skipped.
      if (const auto raw = fs::read_file(entries / name / "raw", 4096))
        if (auto m = parse_memory_device(*raw)) mods.push_back(*m);
    }
    return mods;
  }
  // An unreadable meminfo, or a missing MemTotal or free figure, gives 0.0.
  double memory_in_use() const {
    const auto t = text("/proc/meminfo");
    if (!t) return 0.0;
    auto field = [&](std::string_view key) -> Value {
      const auto at = t->find(std::string(key) + ":");
      if (at == std::string::npos) return std::nullopt;
      const auto start = at + key.size() + 1;
      const auto end = t->find("kB", start);
      // Example: "MemTotal:       16000000 kB" yields the text between the colon and "kB", which
      // parse_int trims to 16000000.
      return parse_int(std::string_view(*t).substr(start, end - start));
    };
    const Value total = field("MemTotal");
    Value available = field("MemAvailable");
    // Kernels without MemAvailable fall back to MemFree.
    if (!available) available = field("MemFree");
    if (!total || !available) return 0.0;
    return rules::memory_in_use_percent(static_cast<double>(*total),
                                        static_cast<double>(*available));
  }

 private:
  // Not owned: see the constructor.
  const Environment& env_;
  ProcessTable procs_;
  TempTally temp_;
  std::int64_t startup_;
};

namespace {

using R = std::optional<bool>;

// Each row holds a category, what is read, the pass condition, what happens when the input is
// missing, and a lambda giving true, false, or no value when the row is to be left out.
constexpr std::array kChecks = {
    // energia
    CheckRow{"energia", "/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor",
             "the governor is \"performance\"", "fails",
             [](const Facts& f) -> R { return f.line("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor") == "performance"; }},
    CheckRow{"energia",
             "/sys/devices/system/cpu/intel_pstate/no_turbo, else cpufreq/boost, else "
             "cpufreq/policy0/boost",
             "no_turbo = 0, or boost = 1", "fails",
             [](const Facts& f) -> R {
               // The first of the three files that holds an integer decides the row; the others
               // are not read.
               if (auto v = f.integer("/sys/devices/system/cpu/intel_pstate/no_turbo"))
                 return rules::equals(v, 0);
               if (auto v = f.integer("/sys/devices/system/cpu/cpufreq/boost"))
                 return rules::equals(v, 1);
               return rules::equals(f.integer("/sys/devices/system/cpu/cpufreq/policy0/boost"), 1);
             }},
    CheckRow{"energia", "/sys/module/pcie_aspm/parameters/policy, the selected policy",
             "not \"powersave\" nor \"powersupersave\"", "passes",
             [](const Facts& f) -> R {
               // Example: "default performance [powersave]" selects "powersave" and fails; a
               // missing file passes.
               const auto p = f.selected("/sys/module/pcie_aspm/parameters/policy");
               return !p || (*p != "powersave" && *p != "powersupersave");
             }},
    // jogos
    CheckRow{"jogos", "/proc/sys/vm/max_map_count", ">= 1048576", "fails",
             [](const Facts& f) -> R {
               return rules::at_least(f.integer("/proc/sys/vm/max_map_count"), 1048576);
             }},
    CheckRow{"jogos",
             "/usr/bin/gamemoded, /usr/bin/gamemoderun, "
             "/usr/share/dbus-1/services/com.feralinteractive.GameMode.service",
             "any of them exists (GameMode installed)", "fails",
             [](const Facts& f) -> R {
               // Any one of the three entries is enough; lstat is used, so a dangling link counts
               // as present.
               return f.exists("/usr/bin/gamemoded") || f.exists("/usr/bin/gamemoderun") ||
                      f.exists("/usr/share/dbus-1/services/com.feralinteractive.GameMode.service");
             }},
    CheckRow{"jogos", "/proc/sys/kernel/split_lock_mitigate", "= 0", "fails",
             [](const Facts& f) -> R {
               return rules::equals(f.integer("/proc/sys/kernel/split_lock_mitigate"), 0);
             }},
    CheckRow{"jogos", "/proc/sys/vm/compaction_proactiveness", "= 0", "fails",
             [](const Facts& f) -> R {
               return rules::equals(f.integer("/proc/sys/vm/compaction_proactiveness"), 0);
             }},
    CheckRow{"jogos", "/proc/sys/kernel/sched_autogroup_enabled", "= 1", "fails",
             [](const Facts& f) -> R {
               return rules::equals(f.integer("/proc/sys/kernel/sched_autogroup_enabled"), 1);
             }},
    CheckRow{"jogos", "/proc/sys/kernel/nmi_watchdog", "= 0", "fails",
             [](const Facts& f) -> R {
               return rules::equals(f.integer("/proc/sys/kernel/nmi_watchdog"), 0);
             }},
    CheckRow{"jogos", "/proc/self/limits, hard limit of \"Max open files\"",
             ">= 524288 or unlimited (enough descriptors for esync)", "fails",
             [](const Facts& f) -> R {
               // An unreadable limits file, or one without the line, fails.
               const auto t = f.text("/proc/self/limits");
               if (!t) return false;
               const auto at = t->find("Max open files");
               if (at == std::string::npos) return false;
               // 14 is the length of "Max open files", so the rest of the line starts with the
               // soft limit.
               std::string_view l = std::string_view(*t).substr(at + 14);
               l = l.substr(0, l.find('\n'));
               std::vector<std::string_view> words;
               while (!(l = trim(l)).empty()) {
                 const auto sp = l.find_first_of(" \t");
                 words.push_back(l.substr(0, sp));
                 l = sp == std::string_view::npos ? std::string_view{} : l.substr(sp);
               }
               if (words.size() < 2) return false;
               // Example: "  1024   524288   files" splits into "1024", "524288", "files";
               // words[1], the hard limit, is 524288 and passes.
               return words[1] == "unlimited" || rules::at_least(parse_int(words[1]), 524288);
             }},
    // sistema
    CheckRow{"sistema", "/proc/sys/vm/swappiness", "present and <= 10", "fails",
             [](const Facts& f) -> R {
               return rules::at_most(f.integer("/proc/sys/vm/swappiness"), 10);
             }},
    CheckRow{"sistema", "/proc/sys/vm/vfs_cache_pressure", "present and <= 50", "fails",
             [](const Facts& f) -> R {
               return rules::at_most(f.integer("/proc/sys/vm/vfs_cache_pressure"), 50);
             }},
    CheckRow{"sistema", "/proc/sys/fs/inotify/max_user_watches", ">= 524288", "fails",
             [](const Facts& f) -> R {
               return rules::at_least(f.integer("/proc/sys/fs/inotify/max_user_watches"), 524288);
             }},
    CheckRow{"sistema", "/proc/sys/vm/zone_reclaim_mode", "= 0", "fails",
             [](const Facts& f) -> R {
               return rules::equals(f.integer("/proc/sys/vm/zone_reclaim_mode"), 0);
             }},
    CheckRow{"sistema", "/proc/<pid>/comm: tracker-miner-fs-3, localsearch-3, baloo_file",
             "no file indexer running", "passes",
             [](const Facts& f) -> R {
               // comm keeps the first 15 bytes of the name.
               return rules::not_running(
                   f.running({"tracker-miner-f", "localsearch-3", "baloo_file"}));
             }},
    CheckRow{"sistema", "number of numeric folders of /proc; also reported as procs", "<= 140",
             "passes (an unreadable /proc counts 0)",
             [](const Facts& f) -> R { return rules::few_processes(f.procs().count); }},
    // privacidade
    CheckRow{"privacidade", "/proc/<pid>/comm: whoopsie", "not running", "passes",
             [](const Facts& f) -> R { return rules::not_running(f.running({"whoopsie"})); }},
    CheckRow{"privacidade", "/proc/<pid>/comm: abrtd", "not running", "passes",
             [](const Facts& f) -> R { return rules::not_running(f.running({"abrtd"})); }},
    CheckRow{"privacidade", "/proc/<pid>/comm: kerneloops", "not running", "passes",
             [](const Facts& f) -> R { return rules::not_running(f.running({"kerneloops"})); }},
    CheckRow{"privacidade", "/proc/<pid>/comm: geoclue", "not running", "passes",
             [](const Facts& f) -> R { return rules::not_running(f.running({"geoclue"})); }},
    CheckRow{"privacidade", "/proc/sys/kernel/core_pattern",
             "does not hand crashes to apport or abrt", "passes",
             [](const Facts& f) -> R {
               // A missing core_pattern passes; the test is a case-insensitive substring match.
               const auto p = f.line("/proc/sys/kernel/core_pattern");
               if (!p) return true;
               const auto l = lower(*p);
               return l.find("apport") == std::string::npos && l.find("abrt") == std::string::npos;
             }},
    CheckRow{"privacidade", "/etc/popularity-contest.conf, PARTICIPATE",
             "not \"yes\" (package survey off)", "passes",
             [](const Facts& f) -> R {
               const auto v = f.setting("/etc/popularity-contest.conf", "PARTICIPATE");
               return !v || lower(*v) != "yes";
             }},
    // rede
    CheckRow{"rede", "/proc/sys/net/ipv4/tcp_congestion_control", "= \"bbr\"", "fails",
             [](const Facts& f) -> R {
               // A missing file gives nullopt, which differs from "bbr", so the row fails.
               return f.line("/proc/sys/net/ipv4/tcp_congestion_control") == "bbr";
             }},
    CheckRow{"rede", "/proc/sys/net/ipv4/tcp_fastopen",
             "present, client (1) and server (2) bits both set", "fails",
             [](const Facts& f) -> R {
               // Example: 3 passes and 1 fails; 1027 passes too, since only the two low bits are
               // tested.
               const auto v = f.integer("/proc/sys/net/ipv4/tcp_fastopen");
               return v && (*v & 3) == 3;
             }},
    CheckRow{"rede", "/proc/sys/net/ipv4/tcp_slow_start_after_idle", "= 0", "fails",
             [](const Facts& f) -> R {
               return rules::equals(f.integer("/proc/sys/net/ipv4/tcp_slow_start_after_idle"), 0);
             }},
    CheckRow{"rede", "/proc/sys/net/core/default_qdisc", "\"fq\" or \"cake\"", "fails",
             [](const Facts& f) -> R {
               const auto q = f.line("/proc/sys/net/core/default_qdisc");
               return q == "fq" || q == "cake";
             }},
    // memoria
    CheckRow{"memoria", "/proc/meminfo: MemTotal, MemAvailable (else MemFree)",
             "memory in use < 60 %", "passes (counts as 0 % in use)",
             [](const Facts& f) -> R { return rules::memory_load_ok(f.memory_in_use()); }},
    CheckRow{"memoria", "/proc/<pid>/comm: preload", "not running", "passes",
             [](const Facts& f) -> R { return rules::not_running(f.running({"preload"})); }},
    CheckRow{"memoria", "/sys/firmware/dmi/entries/17-*/raw, installed modules",
             "at least 2 modules", "fails (0 modules)",
             [](const Facts& f) -> R {
               return rules::enough_memory_modules(
                   static_cast<std::int64_t>(f.memory_modules().size()));
             }},
    CheckRow{"memoria", "the same modules: configured speed and rated speed",
             "no module with both known and configured < rated", "passes (no modules)",
             [](const Facts& f) -> R {
               const auto mods = f.memory_modules();
               return std::none_of(mods.begin(), mods.end(), [](const MemoryModule& m) {
                 return m.speed != 0 && m.configured != 0 && m.configured < m.speed;
               });
             }},
    CheckRow{"memoria", "/sys/module/zswap/parameters/enabled",
             "compressed swap cache off (\"N\" or \"0\")", "not emitted",
             [](const Facts& f) -> R {
               const auto v = f.line("/sys/module/zswap/parameters/enabled");
               // A missing or empty value leaves the row out; N, n and 0 count as off.
               if (!v || v->empty()) return std::nullopt;
               return *v == "N" || *v == "n" || *v == "0";
             }},
    // disco
    CheckRow{"disco",
             "regular files under $TMPDIR (else /tmp), /var/tmp, $XDG_CACHE_HOME (else "
             "$HOME/.cache), /var/crash, /var/cache/apt/archives; also tempArquivos, tempMB",
             "< 200 files", "passes (absent folders count 0)",
             [](const Facts& f) -> R { return rules::few_temp_files(f.temp().files); }},
    CheckRow{"disco", "statvfs of \"/\": available and total blocks",
             "available / total >= 0.2", "not emitted (unreadable or of size 0)",
             [](const Facts& f) -> R {
               struct statvfs s {};
               if (::statvfs(f.env().under("/").c_str(), &s) != 0) return std::nullopt;
               // Total size in bytes, blocks times fragment size: 1000 blocks of 4096 bytes give
               // 4096000.
               const double size = static_cast<double>(s.f_blocks) * static_cast<double>(s.f_frsize);
               if (!(size > 0)) return std::nullopt;
               // f_bavail is the space open to unprivileged users, which can be less than f_bfree.
               return rules::enough_free_space(
                   static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize), size);
             }},
    CheckRow{"disco", "/etc/systemd/system/timers.target.wants/fstrim.timer",
             "exists (periodic TRIM enabled)", "fails",
             [](const Facts& f) -> R {
               return f.exists("/etc/systemd/system/timers.target.wants/fstrim.timer");
             }},
    CheckRow{"disco",
             "/proc/self/mountinfo for \"/\" -> /sys/dev/block/MAJ:MIN (else "
             "/sys/class/block/<source>) -> the whole disk's queue/rotational",
             "not 1 on a disk the kernel identifies (virtio, Xen, loop, nbd, zram, ram and rbd "
             "disks report 1 by default)",
             "passes",
             [](const Facts& f) -> R {
               // An unknown root disk and a virtual disk both pass.
               const auto disk = root_disk(f.env());
               // Virtual disks are detected from the whole disk's sysfs folder name, not the
               // partition's.
               if (disk.empty() || is_virtual_disk(disk.filename().string())) return true;
               return rules::not_equals(fs::read_int(disk / "queue" / "rotational"), 1);
             }},
    // boot
    CheckRow{"boot",
             "*.desktop in $XDG_CONFIG_HOME/autostart (else $HOME/.config/autostart), then each "
             "of $XDG_CONFIG_DIRS (else /etc/xdg) /autostart; also reported as startup",
             "<= 3 entries that start", "passes (0 entries)",
             [](const Facts& f) -> R { return rules::few_startup_entries(f.startup()); }},
    CheckRow{"boot", "the same count", "<= 6", "passes (0 entries)",
             [](const Facts& f) -> R { return rules::some_startup_entries(f.startup()); }},
    CheckRow{"boot",
             "/etc/systemd/system/network-online.target.wants/: "
             "NetworkManager-wait-online.service, systemd-networkd-wait-online.service",
             "neither enabled (boot does not wait for the network)", "passes",
             [](const Facts& f) -> R {
               // Checked with lstat, since an enabled unit is a link whose absolute target may lie
               // outside the root prefix.
               constexpr std::string_view wants = "/etc/systemd/system/network-online.target.wants/";
               return !f.exists(std::string(wants) + "NetworkManager-wait-online.service") &&
                      !f.exists(std::string(wants) + "systemd-networkd-wait-online.service");
             }},
    CheckRow{"boot", "/etc/default/grub, GRUB_TIMEOUT", "present and <= 1 s", "fails",
             [](const Facts& f) -> R {
               // A missing GRUB_TIMEOUT fails. Example: GRUB_TIMEOUT="0" is unquoted to 0 and
               // compared with the limit of 1.
               const auto v = f.setting("/etc/default/grub", "GRUB_TIMEOUT");
               return v && rules::at_most(parse_int(*v), 1);
             }},
};

}  // namespace

// Exposes the rows themselves, including the text that describes each check.
std::span<const CheckRow> check_table() { return kChecks; }

Json scan(const Environment& env) {
  // Built once, before any row runs, so every row sees the same process list, temp tally and
  // startup count; the other files are read as each row runs.
  const Facts facts(env);
  Json checks = Json::array();
  for (const auto& row : kChecks) {
    // The report keeps only the category and the result of each row, in table order; rows that
    // give no value do not appear.
    if (const auto ok = row.eval(facts)) checks.push_back({{"cat", row.cat}, {"ok", *ok}});
  }
  // tempArquivos counts every name of a regular file, while tempMB is derived from bytes counted
  // once per file.
  return Json{{"checks", std::move(checks)},
              {"tempArquivos", facts.temp().files},
              {"tempMB", scan_rules::temp_mb(facts.temp().bytes)},
              {"startup", facts.startup()},
              {"procs", facts.procs().count}};
}

}  // namespace kovatune::probes::linux_scan
