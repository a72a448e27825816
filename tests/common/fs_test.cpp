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

// A file that claims a terabyte but holds a line of text costs that line; a
// source's budget ends its reads once spent, whatever the files claim.
TEST(ReadText, EndsAtTheFirstNulAndWithinTheBudget) {
  FixtureTree t;
  t.write("/sparse", "[Desktop Entry]\nName=Jogo\n");
  ASSERT_EQ(::truncate(t.path("/sparse").c_str(), off_t{1} << 40), 0);
  t.write("/text", std::string(10000, 'a'));
  bool nul = false;
  EXPECT_EQ(read_text(t.path("/sparse"), 1u << 20, nullptr, &nul), "[Desktop Entry]\nName=Jogo\n");
  EXPECT_TRUE(nul);
  EXPECT_EQ(read_text(t.path("/text"), 1u << 20, nullptr, &nul)->size(), 10000u);
  EXPECT_FALSE(nul);

  ReadBudget budget(25000);
  EXPECT_EQ(read_text(t.path("/text"), 1u << 20, &budget)->size(), 10000u);
  EXPECT_EQ(read_text(t.path("/sparse"), 1u << 20, &budget)->size(), 26u);  // the text only
  EXPECT_EQ(read_text(t.path("/text"), 1u << 20, &budget)->size(), 10000u);
  EXPECT_EQ(read_text(t.path("/text"), 1u << 20, &budget)->size(), 25000u - 20026u);
  EXPECT_EQ(read_text(t.path("/text"), 1u << 20, &budget), std::nullopt);
}

}  // namespace
}  // namespace kovatune::fs
