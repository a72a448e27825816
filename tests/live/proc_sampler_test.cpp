/*
 * Checks the Linux sampler that reads /proc/stat, /proc/meminfo and /proc/self/mountinfo under a
 * chosen root. It covers the load computed from two CPU time snapshots, the parser for each file,
 * and whole samples taken over a FixtureTree. The sampler keeps its last CPU snapshot between
 * refresh_cpu calls, so load is known only from the second call on and keeps its value over an
 * empty interval. Missing files give zeros, and the last test mounts tmpfs in a private mount
 * namespace to show mount changes appear on the next list_volumes.
 */
#include "probes/live/linux/proc_sampler.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "fixture_tree.hpp"
#include "probes/live/live_state.hpp"
#include "probes/live/live_stats.hpp"

namespace kovatune::probes::linux_live {
namespace {

using live_test::FixtureTree;

// The eight fields follow /proc/stat order: user, nice, system, idle, iowait, irq, softirq, steal.
CpuTimes times(std::array<std::uint64_t, 8> fields) { return CpuTimes{fields}; }

TEST(CpuLoad, BetweenTwoSnapshots) {
  struct Case {
    const char* name;
    CpuTimes before, after;
    std::optional<double> load;
  };
  // First case worked through: busy deltas are user 200, system 100 and steal 100, totalling 400;
  // idle deltas are idle 500 and iowait 100, totalling 600; load is 400/1000 = 40%. In the last
  // case, iowait drops by 10 and counts as 0, leaving 100 busy out of 200, which is 50%.
  const Case cases[] = {
      {"iowait counts as idle, steal as busy", times({100, 0, 100, 700, 100, 0, 0, 0}),
       times({300, 0, 200, 1200, 200, 0, 0, 100}), 40.0},
      {"all idle", times({0, 0, 0, 0, 0, 0, 0, 0}), times({0, 0, 0, 500, 0, 0, 0, 0}), 0.0},
      {"all busy", times({0, 0, 0, 0, 0, 0, 0, 0}), times({50, 10, 20, 0, 0, 10, 10, 0}), 100.0},
      {"empty interval", times({5, 5, 5, 5, 5, 5, 5, 5}), times({5, 5, 5, 5, 5, 5, 5, 5}),
       std::nullopt},
      {"iowait going backwards adds nothing", times({0, 0, 0, 0, 90, 0, 0, 0}),
       times({100, 0, 0, 100, 80, 0, 0, 0}), 50.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_between(c.before, c.after), c.load);
  }
}

TEST(ProcParsers, StatMeminfoMountinfo) {
  // Only the aggregate "cpu" line is read. Numbers beyond the eighth are dropped and the cpu0 line
  // is ignored.
  const auto cpu =
      parse_cpu_line("cpu  10 20 30 40 50 60 70 80 90 100\ncpu0 1 2 3 4 5 6 7 8 9 10\n");
  ASSERT_TRUE(cpu);
  EXPECT_EQ(cpu->fields, (std::array<std::uint64_t, 8>{10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_TRUE(parse_cpu_line("cpu 1 2 3 4\n"));  // oldest kernels: four fields
  EXPECT_FALSE(parse_cpu_line("cpu0 1 2 3 4\n"));
  // One non-numeric field rejects the whole line.
  EXPECT_FALSE(parse_cpu_line("cpu 1 2 x 4\n"));

  // kB values are multiplied by 1024. MemAvailable is required, and parsing fails without it.
  const auto mem =
      parse_meminfo("MemTotal:       16384 kB\nMemFree:    1 kB\nMemAvailable:    8192 kB\n");
  ASSERT_TRUE(mem);
  EXPECT_EQ(mem->total, 16384u * 1024);
  EXPECT_EQ(mem->available, 8192u * 1024);
  EXPECT_FALSE(parse_meminfo("MemTotal:       16384 kB\nMemFree:    1 kB\n"));

  // The mount point is the fifth field. The octal escapes \040 and \134 decode to a space and a
  // backslash.
  EXPECT_EQ(parse_mount_points("21 27 0:20 / /proc rw - proc proc rw\n"
                               "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                               "40 27 8:1 / /media/my\\040disk\\134x rw - vfat /dev/sdb1 rw\n"),
            (std::vector<std::string>{"/proc", "/", "/media/my disk\\x"}));
}

// Shared mountinfo listing /proc and /.
constexpr std::string_view kMountinfo =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n";

TEST(ProcSampler, TwoStatSnapshotsGiveTheLoadAndMemoryComesFromMeminfo) {
  FixtureTree tree;
  // The cpu0 line is present but ignored.
  tree.write("/proc/stat", "cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 100 0 100 700 100 0 0 0 0 0\n");
  tree.write(
      "/proc/meminfo",
      "MemTotal:       16777216 kB\nMemFree:         1000 kB\nMemAvailable:    6815744 kB\n");
  tree.write("/proc/self/mountinfo", kMountinfo);

  ProcSampler sampler(tree.root());
  sampler.refresh_cpu();
  // With no earlier snapshot there is no interval yet, so the load stays 0.
  EXPECT_EQ(sampler.global_load(), 0.0f);  // one snapshot: no interval yet

  // Same deltas as the first load_between case: 400 busy out of 1000, which is 40%.
  tree.write("/proc/stat", "cpu  300 0 200 1200 200 0 0 100 0 0\n");
  sampler.refresh_cpu();
  EXPECT_FLOAT_EQ(sampler.global_load(), 40.0f);

  sampler.refresh_cpu();  // nothing moved: the load stays
  EXPECT_FLOAT_EQ(sampler.global_load(), 40.0f);

  // Only idle rises, by 300, so the load drops to 0.
  tree.write("/proc/stat", "cpu  300 0 200 1500 200 0 0 100 0 0\n");
  sampler.refresh_cpu();
  EXPECT_FLOAT_EQ(sampler.global_load(), 0.0f);

  sampler.refresh_memory();
  // 16777216 kB is 16 GiB, and 6815744 kB is 6656 MiB.
  EXPECT_EQ(sampler.total_memory(), 16ull << 30);
  EXPECT_EQ(sampler.available_memory(), 6656ull << 20);

  // Without MemAvailable the parse fails and both figures reset to 0 instead of keeping the
  // earlier values.
  tree.write("/proc/meminfo", "MemTotal:       16777216 kB\n");
  sampler.refresh_memory();
  EXPECT_EQ(sampler.total_memory(), 0u);
  EXPECT_EQ(sampler.available_memory(), 0u);
}

TEST(ProcSampler, WholeSampleOverAFixtureRoot) {
  FixtureTree tree;
  tree.write("/proc/stat", "cpu  100 0 100 700 100 0 0 0 0 0\n");
  tree.write("/proc/meminfo", "MemTotal:       16777216 kB\nMemAvailable:    6815744 kB\n");
  tree.write("/proc/self/mountinfo", kMountinfo);
  // LiveState's construction performs the first refresh_cpu. Rewriting /proc/stat afterwards gives
  // the sample's own refresh the 40% interval. raw keeps access after ownership moves into state.
  auto sampler = std::make_unique<ProcSampler>(tree.root());
  auto* raw = sampler.get();
  LiveState state(std::move(sampler));
  tree.write("/proc/stat", "cpu  300 0 200 1200 200 0 0 100 0 0\n");

  // Called directly on the sampler with "/" as the drive, bypassing LiveState. cpu coming out at
  // 40 shows that this call refreshes the CPU snapshot itself.
  const Json record = sample_live_stats(*raw, "/");
  EXPECT_EQ(record.at("cpu"), 40.0);
  EXPECT_EQ(record.at("ramTotalGB"), 16.0);
  EXPECT_EQ(record.at("ramUsoGB"), 9.5);
  EXPECT_EQ(record.at("ramPct"), 59.4);
  EXPECT_EQ(record.at("discoLetra"), "/");

  // "/" of the fixture is the fixture directory itself.
  struct statvfs info {};
  ASSERT_EQ(::statvfs(tree.root().c_str(), &info), 0);
  // The volume total is computed from statvfs as blocks times fragment size, then rounded to
  // tenths like the record.
  const double total = static_cast<double>(info.f_blocks) * static_cast<double>(info.f_frsize);
  EXPECT_NEAR(record.at("discoTotalGB").get<double>(), std::round(total * kGiB * 10) / 10, 0.11);
}

// An empty fixture root has none of the three files, and every figure comes out as zero rather
// than an error.
TEST(ProcSampler, MissingSourcesGiveZeros) {
  FixtureTree tree;
  ProcSampler sampler(tree.root());
  const Json record = sample_live_stats(sampler, "/");
  EXPECT_EQ(record.at("cpu"), 0.0);
  EXPECT_EQ(record.at("ramTotalGB"), 0.0);
  EXPECT_EQ(record.at("discoTotalGB"), 0.0);
}

// True only when path equals one of the listed mounts exactly.
bool lists(const std::vector<std::string>& mounts, const std::string& path) {
  return std::find(mounts.begin(), mounts.end(), path) != mounts.end();
}

// The mount list is kept between samples; a mount made afterwards must still
// show up at once. Runs in a thread with its own mount namespace (needs
// CAP_SYS_ADMIN), reached through /proc/thread-self.
TEST(ProcSampler, MountTableChangesAreSeenAtOnce) {
  FixtureTree tree;
  tree.mkdir("/proc");
  tree.mkdir("/target");
  // proc/self points at the real /proc/thread-self, so the sampler reads the mountinfo of
  // whichever thread calls it: here the worker whose namespace is changed.
  std::filesystem::create_directory_symlink("/proc/thread-self", tree.root() / "proc/self");
  const std::string target = (tree.root() / "target").string();
  std::string skipped;
  std::thread worker([&] {
    // Making / recursively private keeps the tmpfs mount from propagating outside the new
    // namespace.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      // Records the reason and returns. skipped is checked after join, back in the test's own
      // thread.
      skipped = "no permission for a private mount namespace";
      return;
    }
    ProcSampler sampler(tree.root());
    EXPECT_FALSE(lists(sampler.list_volumes(), target));
    EXPECT_FALSE(lists(sampler.list_volumes(), target));  // served from the kept list
    // Mounted after two listings have already been kept, the new mount must still show on the very
    // next call.
    ASSERT_EQ(::mount("kovatune-test", target.c_str(), "tmpfs", 0, "size=64k"), 0);
    EXPECT_TRUE(lists(sampler.list_volumes(), target));
    ASSERT_EQ(::umount(target.c_str()), 0);
    // After unmounting, the mount must disappear from the very next listing as well.
    EXPECT_FALSE(lists(sampler.list_volumes(), target));
  });
  worker.join();
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace kovatune::probes::linux_live
