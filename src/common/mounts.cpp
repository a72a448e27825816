/*
 * Parses the process's mountinfo into a table of mount points, each typed local, remote or pseudo,
 * and finds which mount holds a path by trying the path and then each of its parents. PathGuard
 * builds on that table: it never touches pseudo mounts, and it touches remote ones only after
 * statvfs answers within a time bound, keeping that answer per mount point under a mutex.
 * real_path resolves a path one component at a time through the guard, so a stalled remote mount
 * makes it give up instead of hanging.
 */
#include "common/mounts.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/fs.hpp"
#include "common/within.hpp"

namespace kovatune::fs {
namespace {

// "/a/b" gives "/a"; "/a", "/" and a text without a slash all give "/".
std::string_view parent_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string_view::npos ? std::string_view("/")
                                                       : path.substr(0, slash);
}

}  // namespace

// Fields are split at each single space, so two spaces in a row give an empty field; an empty line
// gives no fields.
std::vector<std::string_view> mountinfo_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const auto sp = line.find(' ', pos);
    fields.push_back(line.substr(pos, sp - pos));
    if (sp == std::string_view::npos) break;
    pos = sp + 1;
  }
  return fields;
}

// mountinfo writes a space as "\040"; a backslash not followed by three octal digits is copied as
// it is.
std::string unescape_mount_field(std::string_view s) {
  const auto is_octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && is_octal(s[i + 1]) && is_octal(s[i + 2]) &&
        is_octal(s[i + 3])) {
      out +=
          static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Every FUSE type counts as remote, so the guard checks that its server answers; a type in neither
// list is local.
MountKind mount_kind(std::string_view type) {
  static constexpr std::array<std::string_view, 14> kRemote = {
      "nfs",  "nfs4",      "cifs",  "smb3", "smbfs",  "9p",    "afs",
      "ceph", "glusterfs", "ncpfs", "coda", "lustre", "davfs", "autofs"};
  static constexpr std::array<std::string_view, 20> kPseudo = {
      "proc",      "sysfs",       "devtmpfs", "devpts",     "cgroup",   "cgroup2",  "debugfs",
      "tracefs",   "securityfs",  "pstore",   "bpf",        "configfs", "fusectl",  "mqueue",
      "hugetlbfs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs"};
  if (type == "fuse" || type == "fuseblk" || type.starts_with("fuse.") ||
      type.starts_with("fuseblk.")) {
    return MountKind::kRemote;
  }
  for (auto t : kRemote)
    if (type == t) return MountKind::kRemote;
  for (auto t : kPseudo)
    if (type == t) return MountKind::kPseudo;
  return MountKind::kLocal;
}

// A line is kept only when it has a mount point field, a "-" separator with a type after it, and
// an absolute point; a point listed again maps to its later line.
MountTable MountTable::parse(std::string_view info) {
  MountTable table;
  while (!info.empty()) {
    const auto nl = info.find('\n');
    const std::string_view line = info.substr(0, nl);
    info = nl == std::string_view::npos ? std::string_view{} : info.substr(nl + 1);
    const auto fields = mountinfo_fields(line);
    // Optional fields start at index 6 and run up to "-": in "1 0 8:1 / / rw - ext4 /dev/sda1 rw"
    // the separator is index 6 and the type "ext4" is index 7.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 5 || dash + 1 >= fields.size()) continue;
    Mount m{unescape_mount_field(fields[4]), std::string(fields[dash + 1]), MountKind::kLocal};
    if (m.point.empty() || m.point.front() != '/') continue;
    m.kind = mount_kind(m.type);
    table.by_point_[m.point] = table.mounts_.size();
    table.mounts_.push_back(std::move(m));
  }
  return table;
}

// When the file cannot be read the table is empty, and mount_of then finds no mount for any path.
MountTable MountTable::of_process() {
  // procfs states no size; a table of thousands of mounts is still far
  // below the limit.
  const auto info = read_file("/proc/self/mountinfo", 16u << 20);
  return info ? parse(*info) : MountTable();
}

// For "/a/b" it tries "/a/b", then "/a", then "/", so the deepest mount point wins; the pointer
// stays valid as long as the table.
const Mount* MountTable::mount_of(std::string_view path) const {
  if (by_point_.empty() || path.empty() || path.front() != '/') return nullptr;
  for (std::string_view at = path;; at = parent_of(at)) {
    if (const auto it = by_point_.find(at); it != by_point_.end()) return &mounts_[it->second];
    if (at == "/") return nullptr;
  }
}

bool MountTable::is_mount_point(std::string_view path) const {
  return by_point_.find(path) != by_point_.end();
}

// The path is copied into the task. When within gives no answer the result is -1 with errno set to
// ETIMEDOUT; otherwise the call's return value and errno come back.
int statvfs_within(const char* path, struct statvfs* out, std::chrono::milliseconds bound,
                   StatvfsCall call) {
  struct Answer {
    int rc;
    int error;
    struct statvfs info;
  };
  auto answer = within(bound, [call, target = std::string(path)] {
    Answer a{};
    a.rc = call(target.c_str(), &a.info);
    a.error = errno;
    return a;
  });
  if (!answer) {
    errno = ETIMEDOUT;
    return -1;
  }
  *out = answer->info;
  errno = answer->error;
  return answer->rc;
}

// A null table becomes an empty one, under which no path has a mount and every path may be
// touched.
PathGuard::PathGuard(std::shared_ptr<const MountTable> table, std::chrono::milliseconds bound,
                     StatvfsCall call)
    : table_(table ? std::move(table) : std::make_shared<const MountTable>()),
      bound_(bound),
      call_(call) {}

bool PathGuard::may_touch(std::string_view path) { return may_touch(table_->mount_of(path)); }

// The lock is held across the bounded statvfs, so other threads asking about any remote mount wait
// for it; once stored, a mount's answer is reused for every later path under it.
bool PathGuard::may_touch(const Mount* mount) {
  if (!mount || mount->kind == MountKind::kLocal) return true;
  if (mount->kind == MountKind::kPseudo) return false;
  std::lock_guard lock(mutex_);
  if (const auto it = answered_.find(mount->point); it != answered_.end()) return it->second;
  struct statvfs info {};
  const bool answers = statvfs_within(mount->point.c_str(), &info, bound_, call_) == 0;
  answered_.emplace(mount->point, answers);
  return answers;
}

namespace {
PathGuard::Lookup lstat_and_readlink(const std::string& path) {
  PathGuard::Lookup out;
  out.rc = ::lstat(path.c_str(), &out.st);
  if (out.rc != 0 || !S_ISLNK(out.st.st_mode)) return out;
  // The target is read into a buffer one byte longer than lstat states (256 bytes when it states
  // none); a reply that fills the buffer may be cut, so the target is then left empty and
  // real_path refuses the link.
  std::string target(static_cast<std::size_t>(out.st.st_size > 0 ? out.st.st_size : 255) + 1, '\0');
  const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
  if (got > 0 && static_cast<std::size_t>(got) < target.size()) {
    target.resize(static_cast<std::size_t>(got));
    out.target = std::move(target);
  }
  return out;
}
}  // namespace

std::optional<PathGuard::Lookup> PathGuard::look_up(const std::string& path, const Mount* mount) {
  if (!mount || mount->kind != MountKind::kRemote) return lstat_and_readlink(path);
  // A server that answers statvfs may still leave every lookup waiting (a
  // FUSE server stuck in its handler, a share that lost its server between
  // two calls), so lookups there keep the bound too, and a mount that misses
  // it once is not asked again.
  auto found = within(bound_, [path] { return lstat_and_readlink(path); });
  // A lookup that misses the bound overwrites even an earlier yes, so may_touch refuses this mount
  // from then on.
  if (!found) {
    std::lock_guard lock(mutex_);
    answered_.insert_or_assign(mount->point, false);
  }
  return found;
}

std::optional<std::filesystem::path> PathGuard::real_path(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.front() != '/') return std::nullopt;
  // Components still to resolve, the next one last.
  std::vector<std::string> todo;
  auto push_all = [&todo](std::string_view s) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= s.size()) {
      const auto slash = s.find('/', pos);
      const auto part = s.substr(pos, slash - pos);
      if (!part.empty() && part != ".") parts.emplace_back(part);
      if (slash == std::string_view::npos) break;
      pos = slash + 1;
    }
    todo.insert(todo.end(), parts.rbegin(), parts.rend());
  };
  push_all(text);
  std::string resolved = "/";
  int links = 0;
  while (!todo.empty()) {
    const std::string part = std::move(todo.back());
    todo.pop_back();
    // ".." drops the last resolved component without a lookup; at "/" it stays "/".
    if (part == "..") {
      resolved = std::string(parent_of(resolved));
      continue;
    }
    std::string next = resolved;
    if (next.back() != '/') next += '/';
    next += part;
    const Mount* mount = table_->mount_of(next);
    if (!may_touch(mount)) return std::nullopt;
    auto found = look_up(next, mount);
    if (!found || found->rc != 0) return std::nullopt;
    const struct stat& st = found->st;
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return std::nullopt;  // ELOOP, as the kernel counts
      if (found->target.empty()) return std::nullopt;
      // An absolute target restarts from "/". A relative one resolves against the link's
      // directory: for /x/l pointing to "../y", resolved stays "/x", ".." makes it "/", and then
      // it becomes "/y".
      if (found->target.front() == '/') resolved.resize(1);  // "/"
      push_all(found->target);
      continue;
    }
    // Only the last component may be something other than a directory.
    if (!todo.empty() && !S_ISDIR(st.st_mode)) return std::nullopt;
    resolved = std::move(next);
  }
  return std::filesystem::path(resolved);
}

}  // namespace kovatune::fs
