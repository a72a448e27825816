// A file system that keeps blocks for root shows one free figure everywhere:
// the inventory's volume and the live sample both count only what the user
// can write. The page's message line gets the same figures in
// web/src/lib/message.test.ts.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cmath>
#include <string>

#include "../support/fixture_tree.hpp"
#include "probes/live/linux/proc_sampler.hpp"
#include "probes/live/live_stats.hpp"
#include "probes/sys_info/linux/collector.hpp"

namespace {

using kovatune::Json;
namespace linux_host = kovatune::probes::inventory::linux_host;

// What the stand-in statvfs answers, and the paths it was asked about.
struct statvfs g_answer {};
std::vector<std::string> g_asked;

int fake_statvfs(const char* path, struct statvfs* out) {
  g_asked.emplace_back(path);
  *out = g_answer;
  return 0;
}

struct statvfs figures(unsigned long blocks, unsigned long bfree, unsigned long bavail) {
  struct statvfs s {};
  s.f_bsize = s.f_frsize = 4096;
  s.f_blocks = blocks;
  s.f_bfree = bfree;
  s.f_bavail = bavail;
  return s;
}

TEST(FreeSpace, ReservedBlocksAreNotFreeAnywhere) {
  struct Case {
    const char* name;
    struct statvfs answer;
    Json volume;  // the inventory's entry for "/"
    double live_pct, live_free, live_total;
  } cases[] = {
      // The build machine's root: df says 252G size, 79G available; ext4
      // keeps the other 159 GB of the free blocks for root.
      {"most free blocks reserved",
       figures(66053021, 62418123, 20559595),
       {{"letra", "/"}, {"total", "252 GB"}, {"livre", "78 GB"}, {"usoPct", 69}},
       68.9,
       78.4,
       252.0},
      // Full for the user, though root could still write 5 %.
      {"only the reserve left",
       figures(26214400, 1310720, 0),
       {{"letra", "/"}, {"total", "100 GB"}, {"livre", nullptr}, {"usoPct", 100}},
       100.0,
       0.0,
       100.0},
      {"nothing reserved",
       figures(26214400, 6553600, 6553600),
       {{"letra", "/"}, {"total", "100 GB"}, {"livre", "25 GB"}, {"usoPct", 75}},
       75.0,
       25.0,
       100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kovatune::testing::FixtureTree tree;
    tree.write("/proc/self/mountinfo", "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n");
    g_answer = c.answer;
    g_asked.clear();

    const linux_host::SystemFileSystemFacts facts(tree.root(), fake_statvfs);
    const Json inventory = linux_host::collect({tree.root(), &facts, "PC"});
    ASSERT_EQ(inventory.at("volumes").size(), 1u) << inventory.dump(2);
    EXPECT_EQ(inventory.at("volumes")[0], c.volume);

    kovatune::probes::linux_live::ProcSampler sampler(tree.root(), fake_statvfs);
    const Json live = kovatune::probes::sample_live_stats(sampler, "/");
    EXPECT_EQ(live.at("discoPct"), c.live_pct);
    EXPECT_EQ(live.at("discoLivreGB"), c.live_free);
    EXPECT_EQ(live.at("discoTotalGB"), c.live_total);

    // Both asked about the fixture's "/", never the machine's.
    ASSERT_FALSE(g_asked.empty());
    for (const auto& path : g_asked) EXPECT_EQ(path, tree.root().string() + "/");
  }
}

}  // namespace
