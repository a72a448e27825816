/*
 * Tests the Linux PC scan against fixture trees and once on this machine. count_temp_files and
 * count_files walk the temporary folders. count_autostart and starts_at_login decide which desktop
 * entries start at login. scan builds a report whose checks follow check_table, plus the counters
 * tempArquivos, tempMB, startup and procs. env_for hands the scan the tree root and an environment
 * with HOME=/home/u. row finds a table position from a fragment of its source text, and ok_of
 * reads the report's row at that position. This holds only when every conditional row is emitted,
 * which emit_all arranges.
 */
#include "probes/scan/linux/linux_scan.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixture_tree.hpp"
#include "probes/scan/scan_pc.hpp"

namespace kovatune::probes::linux_scan {
namespace {

using kovatune::testing::ScanTree;

// 2^20 bytes, the unit in which tempMB is reported.
constexpr std::uint64_t kMiB = 1048576;

Environment env_for(const ScanTree& t, std::map<std::string, std::string> vars = {}) {
  // emplace leaves in place a HOME that the caller already gave.
  vars.emplace("HOME", "/home/u");
  return Environment{t.root(), std::move(vars)};
}

// Position of the row whose source mentions `needle`; in a fixture where every
// row is emitted it is also the position in the report.
std::size_t row(std::string_view needle) {
  // A fragment that matches no row throws, so a mistyped needle fails the test instead of reading
  // some other row.
  const auto rows = check_table();
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const CheckRow& r) {
    return r.source.find(needle) != std::string_view::npos;
  });
  if (it == rows.end()) throw std::logic_error("no row for " + std::string(needle));
  return static_cast<std::size_t>(it - rows.begin());
}

// Makes the only conditional row with a fixture source emit, so report
// positions equal table positions.
void emit_all(const ScanTree& t) { t.file("sys/module/zswap/parameters/enabled", "N\n"); }

bool ok_of(const Json& report, std::string_view needle) {
  const Json& checks = report.at("checks");
  // The report must hold exactly one check per table row, or positions would shift and the wrong
  // row would be read.
  EXPECT_EQ(checks.size(), check_table().size());
  return checks.at(row(needle)).at("ok").get<bool>();
}

// Seven regular files of 20 bytes over the five folders, plus things that are
// not to be counted: folders, a link to a file, a FIFO.
void seed_temp(const ScanTree& t) {
  // The sizes add up as 10 + 5 + 1 + 1 + 1 + 1 + 1 = 20 bytes over seven files. The folders are
  // tmp, var/tmp, home/u/.cache, var/crash and var/cache/apt/archives.
  t.file("tmp/a.txt", "0123456789");
  t.file("tmp/.hidden", "01234");
  t.file("tmp/d1/d2/deep", "x");
  t.dir("tmp/empty");
  t.link("tmp/to-a", "a.txt");
  ::mkfifo(t.path("tmp/fifo").c_str(), 0600);
  t.file("var/tmp/x", "x");
  t.file("home/u/.cache/c/y", "y");
  t.file("var/crash/core", "c");
  t.file("var/cache/apt/archives/p.deb", "p");
}

TEST(LinuxScanTemp, CountsRegularFilesRecursivelyWithHiddenOnes) {
  ScanTree t;
  seed_temp(t);
  const TempTally tally = count_temp_files(env_for(t));
  EXPECT_EQ(tally.files, 7);
  EXPECT_EQ(tally.bytes, 20u);
}

TEST(LinuxScanTemp, FoldersNamedTwiceOrNestedAreCountedOnce) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    std::int64_t files;
  };
  // An XDG_CACHE_HOME of /var/tmp or /tmp/d1 replaces home/u/.cache, so y is lost and the new
  // folder is not counted twice (6). A TMPDIR of /var replaces /tmp and contains the three /var
  // folders, which leaves x, core, p.deb and y (4). A relative TMPDIR falls back to /tmp.
  const Case cases[] = {
      {"defaults", {}, 7},
      {"TMPDIR is /tmp", {{"TMPDIR", "/tmp"}}, 7},
      {"TMPDIR is /tmp/ through a link", {{"TMPDIR", "/tmplink/"}}, 7},
      {"TMPDIR relative is ignored", {{"TMPDIR", "tmp"}}, 7},
      {"cache is /var/tmp", {{"XDG_CACHE_HOME", "/var/tmp"}}, 6},
      {"cache inside /tmp", {{"XDG_CACHE_HOME", "/tmp/d1"}}, 6},
      {"TMPDIR holds the three /var folders", {{"TMPDIR", "/var"}}, 4},
  };
  ScanTree t;
  seed_temp(t);
  t.link("tmplink", "tmp");
  for (const auto& c : cases)
    EXPECT_EQ(count_temp_files(env_for(t, c.vars)).files, c.files) << c.name;
}

TEST(LinuxScanTemp, SymbolicLinksAreNeverFollowed) {
  ScanTree t;
  t.file("tmp/d/f", "1");
  // Links to the folder itself, to its parent, to a sibling, to outside the tree and to nowhere
  // all add nothing. Only tmp/d/f counts.
  t.link("tmp/loop", ".");
  t.link("tmp/d/up", "..");
  t.link("tmp/d/self", "../d");
  t.file("outside/big", "not a temporary file");
  t.link("tmp/out", "../outside");
  t.link("tmp/dangling", "nowhere");
  const TempTally tally = count_files(t.path("tmp").string());
  EXPECT_EQ(tally.files, 1);
  EXPECT_EQ(tally.bytes, 1u);
}

// The walk counts a file's space once however many names it has, reaches
// files deeper than PATH_MAX, and enters no mount point below the folder
// (nor looks at it: a dead one would never answer).
TEST(LinuxScanTemp, HardLinksLongPathsAndMountPoints) {
  ScanTree t;
  // Six names for the 1000-byte file plus fundo make 7 files, but the bytes are 1000 + 2 = 1002,
  // since the linked space counts once.
  t.file("tmp/big", std::string(1000, 'x'));
  for (int i = 0; i < 5; ++i) {
    std::filesystem::create_hard_link(t.path("tmp/big"), t.path("tmp/link" + std::to_string(i)));
  }
  // 90 folders of 60 letters, made and later removed one step at a time:
  // the whole path is too long to name.
  const std::string cwd = std::filesystem::current_path().string();
  // 90 levels of 61 characters each make more than 5000 characters, beyond Linux's 4096-byte
  // PATH_MAX. That is why each folder is made after a chdir into its parent.
  const std::string level(60, 'p');
  ASSERT_EQ(::chdir(t.path("tmp").c_str()), 0);
  for (int i = 0; i < 90; ++i) {
    ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(level.c_str()), 0);
  }
  { std::ofstream("fundo") << "12"; }
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  t.file("tmp/mounted/f", "not on this file system");
  const std::string root = std::filesystem::canonical(t.path("tmp")).string();
  // One mountinfo line marking tmp/mounted as a mount point. The canonical path is used so that it
  // matches the path the walk reaches.
  const auto mounts = fs::MountTable::parse("50 1 0:50 / " + root + "/mounted rw - fuse.x x rw\n");
  const TempTally tally = count_files(std::vector<std::string>{root}, &mounts);
  EXPECT_EQ(tally.files, 7);
  EXPECT_EQ(tally.bytes, 1002u);

  // The deep files are removed one level at a time from inside, as the full path is too long to
  // name in a single call.
  ASSERT_EQ(::chdir(t.path("tmp").c_str()), 0);
  for (int i = 0; i < 90; ++i) ASSERT_EQ(::chdir(level.c_str()), 0);
  ::unlink("fundo");
  for (int i = 0; i < 90; ++i) {
    ASSERT_EQ(::chdir(".."), 0);
    ::rmdir(level.c_str());
  }
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

TEST(LinuxScanTemp, WideAndDeepTreesAddUpExactly) {
  // Folders are shared among threads; every file is counted once whoever
  // lists its folder, including several roots and empty folders.
  ScanTree t;
  std::int64_t files = 0;
  std::uint64_t bytes = 0;
  // Folder aN gets N mod 5 + 1 nested levels. Level d holds N + d files of N*7 + f bytes each, and
  // every third file is hidden, so the expected totals are summed as the tree is made.
  for (int a = 0; a < 12; ++a) {
    std::string dir = "tmp/a" + std::to_string(a);
    for (int depth = 0; depth <= a % 5; ++depth) {
      dir += "/d" + std::to_string(depth);
      for (int f = 0; f < a + depth; ++f) {
        t.file(dir + "/" + (f % 3 == 0 ? "." : "") + "f" + std::to_string(f),
               std::string(static_cast<std::size_t>(a * 7 + f), 'x'));
        ++files;
        bytes += static_cast<std::uint64_t>(a * 7 + f);
      }
    }
    t.dir(dir + "/empty");
  }
  t.file("other/one", "1");
  // Twenty runs over two roots give a race between threads sharing folders a chance to show as a
  // miscount.
  for (int run = 0; run < 20; ++run) {
    const TempTally tally =
        count_files(std::vector<std::string>{t.path("tmp").string(), t.path("other").string()});
    ASSERT_EQ(tally.files, files + 1);
    ASSERT_EQ(tally.bytes, bytes + 1);
  }
}

TEST(LinuxScanTemp, UnreadableFoldersAreSkipped) {
  ScanTree t;
  t.file("tmp/ok/one", "1");
  t.file("tmp/locked/two", "22");
  t.file("tmp/locked/deeper/three", "333");
  t.file("tmp/sealed", "4444");
  // The sealed file has no permissions but still counts by its length. The locked folder hides two
  // and three, leaving one and sealed: 2 files and 1 + 4 = 5 bytes.
  std::filesystem::permissions(t.path("tmp/sealed"), std::filesystem::perms::none);
  std::filesystem::permissions(t.path("tmp/locked"), std::filesystem::perms::none);
  kovatune::testing::WithoutDacOverride guard;
  // If the folder still opens despite the guard, the process has some other way in, and the
  // expectations could not hold.
  if (DIR* probe = ::opendir(t.path("tmp/locked").c_str())) {
    ::closedir(probe);
    GTEST_SKIP() << "this process reads folders whatever their permissions";
  }
  // A file that cannot be read is still listed and has a length.
  const TempTally tally = count_files(t.path("tmp").string());
  EXPECT_EQ(tally.files, 2);
  EXPECT_EQ(tally.bytes, 5u);
}

TEST(LinuxScanAutostart, HiddenDisabledAndShadowedEntriesDoNotStart) {
  ScanTree t;
  const std::string entry = "[Desktop Entry]\nType=Application\nExec=x\n";
  t.file("home/u/.config/autostart/user.desktop", entry);
  t.file("home/u/.config/autostart/shadow.desktop", entry + "Hidden=true\n");
  t.file("etc/xdg/autostart/shadow.desktop", entry);
  t.file("etc/xdg/autostart/off.desktop", entry + "X-GNOME-Autostart-enabled=false\n");
  t.file("etc/xdg/autostart/on.desktop", entry + "X-GNOME-Autostart-enabled=true\n");
  t.file("etc/xdg/autostart/action.desktop", entry + "[Desktop Action a]\nHidden=true\n");
  t.file("etc/xdg/autostart/readme.txt", "not an entry");
  t.file("usr/share/autostart/on.desktop", entry + "Hidden=true\n");
  t.file("usr/share/autostart/last.desktop", entry);

  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    std::int64_t count;
  };
  // By default the user shadow.desktop is hidden and hides the system file of the same name, off
  // is disabled, the Hidden in action's other group is ignored, and readme.txt is not an entry.
  // With two system folders, /usr/share's on.desktop is hidden by /etc/xdg's copy, while last adds
  // one. Moving XDG_CONFIG_HOME away brings the system shadow back.
  const Case cases[] = {
      {"defaults", {}, 3},  // user, on, action
      {"two system folders, the first one wins",
       {{"XDG_CONFIG_DIRS", "/etc/xdg:/usr/share"}},
       4},                                                                  // + last
      {"XDG_CONFIG_HOME elsewhere", {{"XDG_CONFIG_HOME", "/nowhere"}}, 3},  // shadow, on, action
  };
  for (const auto& c : cases) EXPECT_EQ(count_autostart(env_for(t, c.vars)), c.count) << c.name;
}

// Only a well-formed entry of an application counts; junk of every kind in
// an autostart folder starts nothing.
TEST(LinuxScanAutostart, OnlyReadableApplicationEntriesStart) {
  using namespace std::string_literals;
  const std::string entry = "[Desktop Entry]\nType=Application\nExec=x\n";
  struct Case {
    const char* name;
    std::string text;
    bool starts;
  };
  // CRLF endings and leading comments are accepted. A byte order mark, a NUL, invalid UTF-8, a
  // line without "=", and Hidden in any letter case each stop the entry from starting.
  const Case cases[] = {
      {"application", entry, true},
      {"comments and blank lines first", "# made by hand\n\n" + entry, true},
      {"CRLF line ends", "[Desktop Entry]\r\nType=Application\r\nExec=x\r\n", true},
      {"other groups after it", entry + "[Desktop Action a]\nExec=y\n", true},
      {"Hidden", entry + "Hidden=true\n", false},
      {"Hidden in capitals", entry + "Hidden=TRUE\n", false},
      {"disabled", entry + "X-GNOME-Autostart-enabled=false\n", false},
      {"empty", "", false},
      {"random bytes", "\x8f\x01\xfe\x00[Desktop Entry]\n\x93\xff"s, false},
      {"UTF-16", "\xff\xfe[\0D\0e\0s\0k\0t\0o\0p\0 \0E\0n\0t\0r\0y\0]\0\n\0"s, false},
      {"a NUL byte", "[Desktop Entry]\nType=Application\0\nExec=x\n"s, false},
      {"byte order mark before the group", "\xEF\xBB\xBF" + entry, false},
      {"no group", "Type=Application\nExec=x\n", false},
      {"another group only", "[Other]\nType=Application\nExec=x\n", false},
      {"no Type", "[Desktop Entry]\nExec=x\n", false},
      {"Type=Link", "[Desktop Entry]\nType=Link\nURL=https://a.b\n", false},
      {"a line that is no key", entry + "just words\n", false},
      {"unclosed group header", "[Desktop Entry\nType=Application\n", false},
      {"invalid UTF-8 in a value", entry + "Name=\xC3(\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(starts_at_login(c.text), c.starts) << c.name;
}

// The rules the Linux scan shares with the Windows script, each driven
// through a fixture tree.
TEST(LinuxScanRules, ThresholdsThroughTheScan) {
  struct Case {
    const char* name;
    std::function<void(const ScanTree&)> seed;
    std::string_view row;
    bool ok;
  };
  auto procs = [](int n) {
    return [n](const ScanTree& t) {
      // proc/self has a name that is not a number, so n processes give a count of exactly n.
      for (int i = 1; i <= n; ++i) t.file("proc/" + std::to_string(i) + "/comm", "bash\n");
      t.file("proc/self/comm", "self\n");
    };
  };
  auto temps = [](int n) {
    return [n](const ScanTree& t) {
      // The empty files are spread over seven subfolders, so the counting goes through folders.
      for (int i = 0; i < n; ++i) t.file("tmp/d" + std::to_string(i % 7) + "/" + std::to_string(i));
    };
  };
  auto starts = [](int n) {
    return [n](const ScanTree& t) {
      for (int i = 0; i < n; ++i)
        t.file("etc/xdg/autostart/" + std::to_string(i) + ".desktop",
               "[Desktop Entry]\nType=Application\nExec=x\n");
    };
  };
  auto meminfo = [](const char* text) {
    return [text](const ScanTree& t) { t.file("proc/meminfo", text); };
  };
  const std::string_view kProcs = "numeric folders", kTemp = "$TMPDIR", kMem = "/proc/meminfo";
  const std::string_view kStart3 = "autostart", kStart6 = "the same count";
  // Each threshold is tested on both sides. More than 140 processes fails, and 200 temporary files
  // fails where 199 passes. Memory fails at exactly 60 % in use ((1000 - 400) / 1000) but passes
  // at 59.9 %. With no MemAvailable it fails, and a zero total passes. The two start-up rows allow
  // 3 and 6 entries.
  const Case cases[] = {
      {"140 processes", procs(140), kProcs, true},
      {"141 processes", procs(141), kProcs, false},
      {"199 temporary files", temps(199), kTemp, true},
      {"200 temporary files", temps(200), kTemp, false},
      {"memory exactly 60 % in use",
       meminfo("MemTotal: 1000 kB\nMemFree: 1 kB\nMemAvailable: 400 kB\n"), kMem, false},
      {"memory 59.9 % in use", meminfo("MemTotal: 1000 kB\nMemFree: 1 kB\nMemAvailable: 401 kB\n"),
       kMem, true},
      {"memory without MemAvailable", meminfo("MemTotal: 1000 kB\nMemFree: 300 kB\n"), kMem, false},
      {"memory total 0", meminfo("MemTotal: 0 kB\nMemAvailable: 0 kB\n"), kMem, true},
      {"3 start-up entries, <= 3", starts(3), kStart3, true},
      {"3 start-up entries, <= 6", starts(3), kStart6, true},
      {"4 start-up entries, <= 3", starts(4), kStart3, false},
      {"6 start-up entries, <= 6", starts(6), kStart6, true},
      {"7 start-up entries, <= 6", starts(7), kStart6, false},
  };
  for (const auto& c : cases) {
    ScanTree t;
    // The zswap file goes in before the seed, so table positions match report positions for every
    // case.
    emit_all(t);
    c.seed(t);
    EXPECT_EQ(ok_of(scan(env_for(t)), c.row), c.ok) << c.name;
  }
}

TEST(LinuxScanRules, CountersOfTheReport) {
  struct Case {
    const char* name;
    std::uint64_t bytes;
    std::int64_t mb;
  };
  // 2.5 MiB reports 2 and 3.5 MiB reports 4, so halves round to even. The bytes are split across
  // /tmp and /var/tmp, giving 2 files.
  const Case cases[] = {{"2.5 MB", 2 * kMiB + kMiB / 2, 2}, {"3.5 MB", 3 * kMiB + kMiB / 2, 4}};
  for (const auto& c : cases) {
    ScanTree t;
    t.sized("tmp/big", c.bytes - kMiB / 2);
    t.sized("var/tmp/half", kMiB / 2);
    t.file("proc/1/comm", "init\n");
    t.file("etc/xdg/autostart/a.desktop", "[Desktop Entry]\nType=Application\nExec=x\n");
    const Json report = scan(env_for(t));
    EXPECT_EQ(report["tempMB"], c.mb) << c.name;
    EXPECT_EQ(report["tempArquivos"], 2) << c.name;
    EXPECT_EQ(report["startup"], 1) << c.name;
    EXPECT_EQ(report["procs"], 1) << c.name;
  }
}

TEST(LinuxScanTable, EightCategoriesInOrderWithEveryRowDocumented) {
  const auto rows = check_table();
  ASSERT_GE(rows.size(), 24u);
  ASSERT_LE(rows.size(), 39u);
  const std::vector<std::string_view> order = {"energia", "jogos",   "sistema", "privacidade",
                                               "rede",    "memoria", "disco",   "boot"};
  std::vector<std::string_view> seen;
  for (const auto& r : rows) {
    // A new entry is added only when the category changes, so a category that comes back later
    // appears twice and no longer matches order.
    if (seen.empty() || seen.back() != r.cat) seen.push_back(r.cat);
    EXPECT_FALSE(r.source.empty() || r.rule.empty() || r.missing.empty()) << r.source;
    EXPECT_TRUE(r.missing.starts_with("passes") || r.missing.starts_with("fails") ||
                r.missing.starts_with("not emitted"))
        << r.source;
  }
  EXPECT_EQ(seen, order);
}

// An empty tree: every row decides from nothing exactly as its table row says.
TEST(LinuxScanTable, MissingSourcesFollowTheMissingColumn) {
  ScanTree t;
  const Json report = scan(env_for(t));
  const Json& checks = report.at("checks");
  std::size_t at = 0;
  for (const auto& r : check_table()) {
    // Free-space rows read the real file system holding the tree, so they are emitted here even
    // when marked "not emitted". Their ok value is not checked.
    const bool free_space = r.source.starts_with("statvfs");  // the tree itself has a size
    if (r.missing.starts_with("not emitted") && !free_space) continue;
    ASSERT_LT(at, checks.size());
    EXPECT_EQ(checks[at]["cat"], r.cat) << r.source;
    if (!free_space) {
      EXPECT_EQ(checks[at]["ok"], r.missing.starts_with("passes")) << r.source;
    }
    ++at;
  }
  // Every emitted row has been matched, with none extra. The counters of an empty tree are all
  // zero, not missing.
  EXPECT_EQ(at, checks.size());
  EXPECT_EQ(report["tempArquivos"], 0);
  EXPECT_EQ(report["tempMB"], 0);
  EXPECT_EQ(report["startup"], 0);
  EXPECT_EQ(report["procs"], 0);
}

// One row, one fixture: the sources that need parsing.
TEST(LinuxScanChecks, SourcesReadFromTheTree) {
  std::string dmi_fast(0x22, '\0'), dmi_slow(0x22, '\0');
  for (std::string* m : {&dmi_fast, &dmi_slow}) {
    (*m)[0] = 17;
    (*m)[1] = 0x22;
    (*m)[0x0C] = 0x00;
    (*m)[0x0D] = 0x20;        // 8192 MB
    (*m)[0x15] = char(0x40);  // rated 3200 MT/s = 0x0C80
    (*m)[0x16] = 0x0C;
    (*m)[0x20] = char(0x40);
    (*m)[0x21] = 0x0C;
  }
  dmi_slow[0x20] = char(0x60);  // configured 2400 = 0x0960
  dmi_slow[0x21] = 0x09;
  // dmi_slow differs from dmi_fast only in configured speed. dmi_empty keeps everything but has a
  // size of zero, an empty slot.
  std::string dmi_empty = dmi_fast;
  dmi_empty[0x0C] = dmi_empty[0x0D] = 0;

  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string_view row;
    bool ok;
  };
  const std::string mount_sda = "27 1 8:2 / / rw - ext4 /dev/sda2 rw\n";
  const Case cases[] = {
      {"performance governor",
       {{"sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "performance\n"}},
       "scaling_governor",
       true},
      {"powersave governor",
       {{"sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "powersave\n"}},
       "scaling_governor",
       false},
      {"turbo allowed",
       {{"sys/devices/system/cpu/intel_pstate/no_turbo", "0\n"}},
       "no_turbo",
       true},
      {"boost off", {{"sys/devices/system/cpu/cpufreq/boost", "0\n"}}, "no_turbo", false},
      {"ASPM powersave",
       {{"sys/module/pcie_aspm/parameters/policy",
         "default performance [powersave] powersupersave\n"}},
       "pcie_aspm",
       false},
      {"ASPM default",
       {{"sys/module/pcie_aspm/parameters/policy", "[default] performance powersave\n"}},
       "pcie_aspm",
       true},
      {"max_map_count raised",
       {{"proc/sys/vm/max_map_count", "2147483642\n"}},
       "max_map_count",
       true},
      {"max_map_count default", {{"proc/sys/vm/max_map_count", "65530\n"}}, "max_map_count", false},
      {"max_map_count not a number",
       {{"proc/sys/vm/max_map_count", "many\n"}},
       "max_map_count",
       false},
      {"open files high",
       {{"proc/self/limits",
         "Limit Soft Hard Units\nMax open files            1024                 1048576            "
         "  files\n"}},
       "Max open files",
       true},
      {"open files low",
       {{"proc/self/limits",
         "Max open files            1024                 4096                 files\n"}},
       "Max open files",
       false},
      {"swappiness 10", {{"proc/sys/vm/swappiness", "10\n"}}, "swappiness", true},
      {"swappiness 60", {{"proc/sys/vm/swappiness", "60\n"}}, "swappiness", false},
      {"indexer running", {{"proc/7/comm", "tracker-miner-f\n"}}, "tracker-miner", false},
      {"crash reporter running", {{"proc/7/comm", "whoopsie\n"}}, "whoopsie", false},
      {"apport core pattern",
       {{"proc/sys/kernel/core_pattern", "|/usr/share/apport/apport -p%p\n"}},
       "core_pattern",
       false},
      {"plain core pattern", {{"proc/sys/kernel/core_pattern", "core\n"}}, "core_pattern", true},
      {"popcon on",
       {{"etc/popularity-contest.conf", "MY_HOSTID=\"x\"\nPARTICIPATE=\"yes\"\n"}},
       "popularity",
       false},
      {"popcon off", {{"etc/popularity-contest.conf", "PARTICIPATE=\"no\"\n"}}, "popularity", true},
      {"bbr", {{"proc/sys/net/ipv4/tcp_congestion_control", "bbr\n"}}, "tcp_congestion", true},
      {"cubic", {{"proc/sys/net/ipv4/tcp_congestion_control", "cubic\n"}}, "tcp_congestion", false},
      {"fastopen 3", {{"proc/sys/net/ipv4/tcp_fastopen", "3\n"}}, "tcp_fastopen", true},
      {"fastopen 1", {{"proc/sys/net/ipv4/tcp_fastopen", "1\n"}}, "tcp_fastopen", false},
      {"two modules",
       {{"sys/firmware/dmi/entries/17-0/raw", dmi_fast},
        {"sys/firmware/dmi/entries/17-1/raw", dmi_slow}},
       "17-*/raw",
       true},
      {"one module and an empty slot",
       {{"sys/firmware/dmi/entries/17-0/raw", dmi_fast},
        {"sys/firmware/dmi/entries/17-1/raw", dmi_empty}},
       "17-*/raw",
       false},
      {"one module below its rated speed",
       {{"sys/firmware/dmi/entries/17-0/raw", dmi_fast},
        {"sys/firmware/dmi/entries/17-1/raw", dmi_slow}},
       "configured speed",
       false},
      {"modules at rated speed",
       {{"sys/firmware/dmi/entries/17-0/raw", dmi_fast},
        {"sys/firmware/dmi/entries/17-1/raw", dmi_empty}},
       "configured speed",
       true},
      {"zswap on", {{"sys/module/zswap/parameters/enabled", "Y\n"}}, "zswap", false},
      {"TRIM timer", {{"etc/systemd/system/timers.target.wants/fstrim.timer", ""}}, "fstrim", true},
      {"root on a spinning disk",
       {{"proc/self/mountinfo", mount_sda},
        {"sys/dev/block/8:2/partition", "2\n"},
        {"sys/dev/block/queue/rotational", "1\n"}},
       "rotational",
       false},
      {"root on an SSD",
       {{"proc/self/mountinfo", mount_sda},
        {"sys/dev/block/8:2/partition", "2\n"},
        {"sys/dev/block/queue/rotational", "0\n"}},
       "rotational",
       true},
      {"root on a whole spinning disk",
       {{"proc/self/mountinfo", "27 1 8:0 / / rw - ext4 /dev/sda rw\n"},
        {"sys/dev/block/8:0/queue/rotational", "1\n"}},
       "rotational",
       false},
      {"btrfs root found by its source",
       {{"proc/self/mountinfo", "27 1 0:33 / / rw - btrfs /dev/sdb1 rw\n"},
        {"sys/class/block/sdb1/partition", "1\n"},
        {"sys/class/block/queue/rotational", "1\n"}},
       "rotational",
       false},
      {"wait-online enabled",
       {{"etc/systemd/system/network-online.target.wants/NetworkManager-wait-online.service", ""}},
       "wait-online",
       false},
      {"grub timeout 0",
       {{"etc/default/grub", "GRUB_DEFAULT=0\nGRUB_TIMEOUT=0\n"}},
       "GRUB_TIMEOUT",
       true},
      {"grub timeout 5", {{"etc/default/grub", "GRUB_TIMEOUT=\"5\"\n"}}, "GRUB_TIMEOUT", false},
  };
  for (const auto& c : cases) {
    ScanTree t;
    // The zswap case writes its own "Y", which emit_all's "N" would otherwise overwrite.
    if (!c.files.contains("sys/module/zswap/parameters/enabled")) emit_all(t);
    for (const auto& [rel, content] : c.files) t.file(rel, content);
    EXPECT_EQ(ok_of(scan(env_for(t)), c.row), c.ok) << c.name;
  }
}

TEST(LinuxScanChecks, EnablementLinksCountWhereverTheyPoint) {
  ScanTree t;
  emit_all(t);
  // The link target does not exist, yet the link being present is enough for the TRIM row to pass.
  t.link("etc/systemd/system/timers.target.wants/fstrim.timer",
         "/nonexistent/lib/systemd/system/fstrim.timer");
  EXPECT_TRUE(ok_of(scan(env_for(t)), "fstrim"));
}

TEST(LinuxScanChecks, VirtualDisksAreNotTakenForSpinningOnes) {
  ScanTree t;
  emit_all(t);
  t.file("proc/self/mountinfo", "27 1 254:0 / / rw - ext4 /dev/vda rw\n");
  t.file("devices/pci/virtio1/block/vda/queue/rotational", "1\n");
  // The link resolves inside the tree to the virtio folder. Its rotational flag is 1, yet the row
  // passes, so such disks are not judged by that flag.
  t.link("sys/dev/block/254:0", "../../../devices/pci/virtio1/block/vda");
  EXPECT_TRUE(ok_of(scan(env_for(t)), "rotational"));
}

TEST(LinuxScanChecks, ZswapRowIsEmittedOnlyWhenReadable) {
  ScanTree t;
  const Json without = scan(env_for(t));
  emit_all(t);
  const Json with = scan(env_for(t));
  // The single conditional row adds exactly one check, and the memory category grows from 4 to 5.
  EXPECT_EQ(with["checks"].size(), without["checks"].size() + 1);
  auto count = [](const Json& r, std::string_view cat) {
    return std::count_if(r["checks"].begin(), r["checks"].end(),
                         [&](const Json& c) { return c["cat"] == cat; });
  };
  EXPECT_EQ(count(without, "memoria"), 4);
  EXPECT_EQ(count(with, "memoria"), 5);
}

TEST(LinuxScan, ScanPcAnswersARealReportOnThisMachine) {
  const Json report = kovatune::probes::scan_pc();
  ASSERT_TRUE(report.is_object()) << report;
  ASSERT_TRUE(report["checks"].is_array());
  // On a real machine nearly every row has a source, so at least 37 of the at most 39 rows are
  // expected.
  EXPECT_GE(report["checks"].size(), 37u);
  EXPECT_LE(report["checks"].size(), 39u);
  for (const char* key : {"tempArquivos", "tempMB", "startup", "procs"})
    EXPECT_TRUE(report[key].is_number_integer()) << key;
  EXPECT_GT(report["procs"].get<int>(), 0);
}

}  // namespace
}  // namespace kovatune::probes::linux_scan
