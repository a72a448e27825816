#include "common/fs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "../support/fixture_tree.hpp"

namespace kovatune::fs {
namespace {

using testing::FixtureTree;

// Only a regular file is read; nothing else is waited on. Each read runs
// aside so that a read that blocks fails the test instead of hanging it.
TEST(ReadFile, OnlyRegularFilesAreRead) {
  FixtureTree t;
  t.write("/plain", "texto");
  t.mkdir("/folder");
  ASSERT_EQ(::mkfifo(t.path("/pipe").c_str(), 0644), 0);
  t.symlink(t.path("/pipe").string(), "/link-to-pipe");
  t.symlink("/dev/zero", "/link-to-zero");
  struct Case {
    const char* name;
    std::optional<std::string> text;
  };
  const Case cases[] = {{"/plain", "texto"},
                        {"/folder", std::nullopt},
                        {"/pipe", std::nullopt},
                        {"/link-to-pipe", std::nullopt},
                        {"/link-to-zero", std::nullopt},
                        {"/missing", std::nullopt}};
  for (const auto& c : cases) {
    auto read = std::async(std::launch::async, [&] { return read_file(t.path(c.name)); });
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << " blocked";
      // A writer that comes and goes lets a blocked open of the pipe return.
      const int fd = ::open(t.path("/pipe").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(read.get(), c.text) << c.name;
  }
}

TEST(ReadFile, StopsAtTheLimit) {
  FixtureTree t;
  t.write("/big", std::string(100000, 'x'));
  EXPECT_EQ(read_file(t.path("/big"), 10), std::string(10, 'x'));
  EXPECT_EQ(read_file(t.path("/big"))->size(), 100000u);
  // procfs files state a length of 0 and are read to their end.
  const auto status = read_file("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Name:"), std::string::npos);
}

}  // namespace
}  // namespace kovatune::fs
