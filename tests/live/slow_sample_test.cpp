/*
 * Tests the Linux live slow sample against fake /proc and /sys trees and against this machine. A
 * FixtureTree holds files at absolute-looking paths, and its root is passed to parse, count and
 * read functions in place of the real file system. read_slow_sample answers a JSON object with
 * cpuMhz, gpuPct, procs and threads, or null when nothing can be read. count_tasks answers process
 * and thread totals. live_slow is run twice at the same time to check that overlapping calls each
 * return a whole answer.
 */
#include "probes/live/linux/slow_sample.hpp"

#include <gtest/gtest.h>

#include <future>

#include "fixture_tree.hpp"
#include "probes/live/live_state.hpp"

namespace kovatune::probes::linux_live {
namespace {

using live_test::FixtureTree;

TEST(SlowSample, CpuList) {
  // Ranges expand inclusively, so "0-3" gives four entries. A single number stands alone, and the
  // trailing newline of a sysfs file is accepted.
  EXPECT_EQ(parse_cpu_list("0-3,6,8-9\n"), (std::vector<unsigned>{0, 1, 2, 3, 6, 8, 9}));
  EXPECT_EQ(parse_cpu_list("0\n"), (std::vector<unsigned>{0}));
  // A reversed range makes the whole list empty rather than a partial one.
  EXPECT_TRUE(parse_cpu_list("3-1").empty());
  // A range ending at the largest 32-bit value would need billions of entries, and the expected
  // answer is an empty list.
  EXPECT_TRUE(parse_cpu_list("0-4294967295").empty());
}

TEST(SlowSample, RichFixture) {
  FixtureTree tree;
  // Online CPUs 0 and 2 only; the mean 2000.5 MHz rounds half to even.
  tree.write("/sys/devices/system/cpu/online", "0,2\n");
  // The offline cpu1 reading of 800000 must be ignored. The other two average (2000000 + 2001000)
  // / 2 = 2000500 kHz, which is 2000.5 MHz.
  tree.write("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2000000\n");
  tree.write("/sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "800000\n");
  tree.write("/sys/devices/system/cpu/cpu2/cpufreq/scaling_cur_freq", "2001000\n");
  // The cpuinfo value is not used while sysfs frequencies exist, since the expected cpuMhz is 2000
  // and not 1234.
  tree.write("/proc/cpuinfo", "cpu MHz\t\t: 1234.000\n");
  tree.write("/sys/class/drm/card0/device/gpu_busy_percent", "70\n");
  tree.write("/sys/class/drm/card1/device/gpu_busy_percent", "60\n");
  // The expected gpuPct of 100 is higher than any single busy file here, including this connector
  // entry named like a card.
  tree.write("/sys/class/drm/card0-HDMI-A-1/device/gpu_busy_percent", "50\n");
  // Field 20 of stat (num_threads) is 3 here. In process 42 the name holds ")" and spaces, so
  // fields must be counted after the last ")", which gives 5. The two add up to the expected 8
  // threads.
  tree.write("/proc/1/stat",
             "1 (init) S 0 1 1 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 3 0 10 1000 100\n");
  tree.write("/proc/42/stat",
             "42 (odd) name) (x) R 1 42 42 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 5 0 10 1000 100\n");
  // The non-numeric /proc entries must not count as processes, which keeps procs at 2.
  tree.mkdir("/proc/self");
  tree.mkdir("/proc/sys");

  EXPECT_EQ(read_slow_sample(tree.root()),
            (Json{{"cpuMhz", 2000}, {"gpuPct", 100}, {"procs", 2}, {"threads", 8}}));
}

TEST(SlowSample, ThreadsFromTaskDirectories) {
  FixtureTree tree;
  // Process 7 has three thread directories; its stat file would say 99.
  for (const char* tid : {"7", "8", "9"}) tree.mkdir(std::string("/proc/7/task/") + tid);
  // Process 7 counts its three task folders and not the 99 in its stat file. Process 8 has no task
  // folder, so its stat field 20 gives 2, for a total of 5 threads.
  tree.write("/proc/7/stat", "7 (w) S 1 7 7 0 -1 0 0 0 0 0 0 0 0 0 20 0 99 0 1 1 1\n");
  tree.write("/proc/8/stat", "8 (v) S 1 8 8 0 -1 0 0 0 0 0 0 0 0 0 20 0 2 0 1 1 1\n");
  const TaskCounts counts = count_tasks(tree.root());
  EXPECT_EQ(counts.procs, 2);
  EXPECT_EQ(counts.threads, 5);
}

TEST(SlowSample, FallbacksAndMissingSources) {
  FixtureTree tree;
  EXPECT_EQ(read_slow_sample(tree.root()), nullptr);  // nothing readable at all

  // No scaling_cur_freq file exists, so cpuMhz falls back to /proc/cpuinfo: 2096.024 becomes 2096.
  tree.write("/sys/devices/system/cpu/online", "0-1\n");
  tree.write("/proc/cpuinfo",
             "processor\t: 0\ncpu MHz\t\t: 2096.024\n\nprocessor\t: 1\ncpu MHz\t\t: 2096.024\n");
  // A card folder without a busy file gives a null gpuPct. With no numeric /proc entries, procs is
  // 0 but threads is null.
  tree.mkdir("/sys/class/drm/card0/device");
  EXPECT_EQ(read_slow_sample(tree.root()),
            (Json{{"cpuMhz", 2096}, {"gpuPct", nullptr}, {"procs", 0}, {"threads", nullptr}}));
}

TEST(SlowSample, ThisMachineAndOverlappingCalls) {
  auto first = std::async(std::launch::async, live_slow);
  auto second = std::async(std::launch::async, live_slow);
  for (const Json& answer : {first.get(), second.get()}) {
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer.size(), 4u);
    EXPECT_GT(answer.at("procs").get<std::int64_t>(), 0);
    // Every process has at least one thread, so threads can never be below procs.
    EXPECT_GE(answer.at("threads").get<std::int64_t>(), answer.at("procs").get<std::int64_t>());
  }
}

}  // namespace
}  // namespace kovatune::probes::linux_live
