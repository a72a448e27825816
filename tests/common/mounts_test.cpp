/*
 * Tests the mount table parsed from mountinfo-format text and the path guard built on it.
 * MountTable::parse turns each line into a Mount with its point and kind, and mount_of picks the
 * mount a path lies under. PathGuard uses that table with a time-bounded statvfs to resolve paths
 * without entering a remote mount that does not answer. A statvfs replacement that blocks on a
 * global gate, opened in TearDown, makes a mount look dead.
 */
#include "common/mounts.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "../support/fixture_tree.hpp"

namespace kovatune::fs {
namespace {

using namespace std::chrono_literals;
using testing::FixtureTree;

TEST(MountTable, KindsEscapesAndTheVisibleMount) {
  // Each line holds mount fields, a "-" separator, then the file system type and source; "\040" is
  // an escaped space, and the malformed last line must be skipped without losing the others.
  const auto table = MountTable::parse(
      "21 27 0:20 / /proc rw - proc proc rw\n"
      "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "40 27 0:40 / /mnt/dados\\040velhos rw shared:5 - fuseblk /dev/sdb1 rw\n"
      "41 27 0:41 / /home/u/.mount_app rw - fuse.app app rw\n"
      "42 27 0:42 / /srv/nfs rw - nfs4 srv:/x rw\n"
      "43 27 0:43 / /srv/nfs rw - ext4 /dev/vdb rw\n"
      "garbage line\n");
  // /procx is not under /proc, since matching goes by whole path components; fuseblk, fuse.* and
  // nfs4 mounts count as remote, proc as pseudo; of two mounts at /srv/nfs the later line wins.
  struct Case {
    const char* path;
    const char* point;
    MountKind kind;
  } cases[] = {
      {"/proc/self/mountinfo", "/proc", MountKind::kPseudo},
      {"/procx", "/", MountKind::kLocal},
      {"/mnt/dados velhos/SteamLibrary", "/mnt/dados velhos", MountKind::kRemote},
      {"/home/u/.mount_app", "/home/u/.mount_app", MountKind::kRemote},
      {"/srv/nfs/a", "/srv/nfs", MountKind::kLocal},  // the later mount hides the share
  };
  for (const auto& c : cases) {
    const Mount* m = table.mount_of(c.path);
    ASSERT_NE(m, nullptr) << c.path;
    EXPECT_EQ(m->point, c.point) << c.path;
    EXPECT_EQ(m->kind, c.kind) << c.path;
  }
  EXPECT_TRUE(table.is_mount_point("/mnt/dados velhos"));
  EXPECT_FALSE(table.is_mount_point("/mnt"));
  // An empty table has no root entry, so no path has a mount.
  EXPECT_EQ(MountTable().mount_of("/x"), nullptr);
}

// A statvfs that never answers until the test lets it go.
std::mutex gate_mutex;
std::condition_variable gate_cv;
bool gate_open = false;
std::atomic<int> calls{0};

// Counts each call, then blocks until the gate opens; the globals are shared, so SetUp resets them
// and TearDown frees any thread still waiting.
int stuck_statvfs(const char*, struct statvfs*) {
  ++calls;
  std::unique_lock lock(gate_mutex);
  gate_cv.wait(lock, [] { return gate_open; });
  return 0;
}

class DeadMount : public ::testing::Test {
 protected:
  void SetUp() override {
    gate_open = false;
    calls = 0;
  }
  void TearDown() override {
    {
      std::lock_guard lock(gate_mutex);
      gate_open = true;
    }
    gate_cv.notify_all();
  }
};

TEST_F(DeadMount, StatvfsGivesUpAfterItsBound) {
  struct statvfs info {};
  errno = 0;
  // With a 50 ms bound the blocked call gives up with -1 and errno ETIMEDOUT; the real statvfs on
  // "/" answers well within 10 s.
  EXPECT_EQ(statvfs_within("/", &info, 50ms, stuck_statvfs), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  EXPECT_EQ(statvfs_within("/", &info, 10s, ::statvfs), 0);
}

// Links into a remote mount that does not answer are not followed, nor is
// anything below it looked up; the mount is asked once. Local paths and
// links resolve as the kernel resolves them.
TEST_F(DeadMount, RealPathNeverCrossesIntoIt) {
  FixtureTree t;
  const std::string root = std::filesystem::canonical(t.root()).string();
  t.mkdir("/share/games");
  t.write("/local/a.desktop", "x");
  t.symlink(root + "/share/games", "/local/to-share");
  t.mkdir("/local/sub");
  t.symlink("a.desktop", "/local/link");
  t.symlink("loop2", "/local/loop1");
  t.symlink("loop1", "/local/loop2");
  // The table has a local ext4 root and an sshfs fuse mount at root/share, which counts as remote.
  auto table = std::make_shared<const MountTable>(
      MountTable::parse("27 1 254:0 / / rw - ext4 /dev/vda rw\n50 27 0:50 / " + root +
                        "/share rw - fuse.sshfs host: rw\n"));
  // The guard checks remote mounts with stuck_statvfs, so after 50 ms the share counts as not
  // answering.
  PathGuard guard(table, 50ms, stuck_statvfs);
  EXPECT_EQ(guard.real_path(root + "/local/link"), root + "/local/a.desktop");
  EXPECT_EQ(guard.real_path(root + "/local/sub/../a.desktop"), root + "/local/a.desktop");
  // to-share points into the dead share, so it gives nullopt; a link loop and a missing file also
  // give nullopt.
  EXPECT_EQ(guard.real_path(root + "/local/to-share"), std::nullopt);
  EXPECT_EQ(guard.real_path(root + "/share/games"), std::nullopt);
  EXPECT_EQ(guard.real_path(root + "/local/loop1"), std::nullopt);
  EXPECT_EQ(guard.real_path(root + "/local/missing"), std::nullopt);
  EXPECT_FALSE(guard.may_touch(root + "/share"));
  // Only one call across all these lookups: the guard does not ask the dead mount again for each
  // path.
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(guard.is_mount_point(root + "/share"));

  // The same share answering is used like any folder.
  PathGuard alive(table, 10s, ::statvfs);
  // The same table with a responsive statvfs follows the link into the share.
  EXPECT_EQ(alive.real_path(root + "/local/to-share"), root + "/share/games");
}

}  // namespace
}  // namespace kovatune::fs
