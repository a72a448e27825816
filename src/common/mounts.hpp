#pragma once
// The mount table as the Linux probes see it, and the paths they may touch
// because of it. A network share, a FUSE file system (an AppImage's
// /tmp/.mount_*, an ntfs-3g disk) or an automount may never answer once its
// server or device is gone, and then every stat, readlink or open of a path
// on it blocks with no way out; pseudo file systems hold no user files. The
// probes look a path's mount up here before they touch the path.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system_space.hpp"

namespace kovatune::fs {

enum class MountKind {
  kLocal,   // a disk or memory file system: answers at once
  kRemote,  // network, FUSE or automount: may never answer
  kPseudo,  // procfs, sysfs, devices and the like: nothing to walk
};

MountKind mount_kind(std::string_view type);

struct Mount {
  std::string point;  // absolute, unescaped
  std::string type;   // "ext4", "fuse.sshfs", ...
  MountKind kind = MountKind::kLocal;
};

// One line of /proc/<pid>/mountinfo split at its spaces.
std::vector<std::string_view> mountinfo_fields(std::string_view line);
// A mountinfo field with its octal escapes (space, tab, newline, backslash)
// undone.
std::string unescape_mount_field(std::string_view field);

class MountTable {
 public:
  MountTable() = default;  // nothing known: every path is local
  // /proc/<pid>/mountinfo text; a later mount on a point hides an earlier one.
  static MountTable parse(std::string_view mountinfo);
  // This process's own table; empty when it cannot be read.
  static MountTable of_process();

  // The mount a lexically normal absolute path lies on, or nullptr.
  const Mount* mount_of(std::string_view path) const;
  bool is_mount_point(std::string_view path) const;
  const std::vector<Mount>& mounts() const { return mounts_; }

 private:
  std::vector<Mount> mounts_;
  std::map<std::string, std::size_t, std::less<>> by_point_;  // the visible mount of each point
};

// statvfs that gives up after `bound`: the call goes on in a thread of its
// own, which is left behind when the file system does not answer. -1 with
// errno ETIMEDOUT then (also when no thread could be started).
int statvfs_within(const char* path, struct statvfs* out, std::chrono::milliseconds bound,
                   StatvfsCall call = ::statvfs);

// Decides which paths the probes may touch. Local file systems always;
// remote ones only after their mount point has answered a statvfs within
// `bound` (asked once per mount); pseudo ones are reached by their known
// paths only, never by resolving or walking into them.
class PathGuard {
 public:
  explicit PathGuard(std::shared_ptr<const MountTable> table,
                     std::chrono::milliseconds bound = std::chrono::milliseconds(1000),
                     StatvfsCall call = ::statvfs);

  // Whether a lexically normal absolute path may be looked up.
  bool may_touch(std::string_view path);

  // The real path of `path` (absolute), resolved one component at a time
  // as the kernel would, but refusing to look anything up on a mount that
  // may not be touched: nullopt then, and when the path is missing or its
  // links loop.
  std::optional<std::filesystem::path> real_path(const std::filesystem::path& path);

  // A walk stays on the file system it started on: a folder that is a mount
  // point of any kind is not entered.
  bool is_mount_point(std::string_view path) const { return table_->is_mount_point(path); }

  // One lstat of a path, and its target when it is a link (empty when the
  // target could not be read).
  struct Lookup {
    int rc = -1;
    struct stat st {};
    std::string target;
  };

 private:
  // `mount` is the one `path` lies on (nullptr: none known).
  bool may_touch(const Mount* mount);
  // nullopt when a remote mount did not answer within the bound.
  std::optional<Lookup> look_up(const std::string& path, const Mount* mount);

  std::shared_ptr<const MountTable> table_;
  std::chrono::milliseconds bound_;
  StatvfsCall call_;
  std::mutex mutex_;
  std::map<std::string, bool, std::less<>> answered_;  // remote mount point -> answered
};

}  // namespace kovatune::fs
