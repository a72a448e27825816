#pragma once
// Native, read-only tweak-state scan for Linux. Every source is read under a
// root prefix and every folder named by the environment comes from an
// injectable variable table, so tests run it against fixture trees.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/mounts.hpp"

namespace kovatune::probes::linux_scan {

struct Environment {
  std::filesystem::path root;               // "" or "/" is the running system
  std::map<std::string, std::string> vars;  // HOME, TMPDIR, XDG_CACHE_HOME, XDG_CONFIG_*
  // Where network, FUSE and pseudo file systems are; none known when null.
  std::shared_ptr<const fs::MountTable> mounts = nullptr;

  // The running system with this process's own variables.
  static Environment current();

  // An absolute path named by `name`, or nullopt when unset, empty or
  // relative (the XDG rules ignore relative values).
  std::optional<std::string> path_var(std::string_view name) const;
  std::filesystem::path under(std::string_view absolute) const;
};

struct TempTally {
  std::int64_t files = 0;
  std::uint64_t bytes = 0;
};

// Regular files below `folder`, recursively, hidden ones included, on the
// folder's own file system: no mount point below it (of `mounts`, and by
// device number) is entered. Symbolic links are never followed (nor
// counted); unreadable entries are skipped; a file with several hard links
// takes its space once. Folders are listed on up to four threads at once,
// one per core.
TempTally count_files(const std::string& folder);
TempTally count_files(const std::vector<std::string>& folders,
                      const fs::MountTable* mounts = nullptr);

// The temporary folders that exist, by real path, without repeats and without
// any folder that lies inside another one already listed.
std::vector<std::string> temp_folders(const Environment& env);
TempTally count_temp_files(const Environment& env);

// Whether the text of one autostart file is a desktop entry that would
// start: well-formed UTF-8 key-file text with a [Desktop Entry] group of
// Type=Application, not Hidden and not disabled through
// X-GNOME-Autostart-enabled.
bool starts_at_login(std::string_view text);

// XDG autostart entries that would start: not Hidden, not disabled through
// X-GNOME-Autostart-enabled, a user entry hiding the system one of its name.
std::int64_t count_autostart(const Environment& env);

struct ProcessTable {
  std::int64_t count = 0;
  std::set<std::string> names;  // /proc/<pid>/comm
};
ProcessTable read_processes(const Environment& env);

class Facts;

// One row per check: category, what is read, pass rule, what a missing source
// means. `eval` answers nullopt when the check is not emitted at all.
struct CheckRow {
  std::string_view cat;
  std::string_view source;
  std::string_view rule;
  std::string_view missing;
  std::optional<bool> (*eval)(const Facts&);
};
std::span<const CheckRow> check_table();

// The ScanReport: checks in table order plus the four counters.
Json scan(const Environment& env);

}  // namespace kovatune::probes::linux_scan
