// The developer tool end to end: the real bridge with the real bodies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "common/json.hpp"
#include "support/child_processes.hpp"

// environ is passed to posix_spawn so the tool inherits the fixture's PATH, which puts the fake
// xdg-open ahead of any system one.
extern char** environ;

namespace kovatune {
namespace {

// Outcome of one tool run; status stays -1 when the spawn fails or the child ends by a signal, so
// such a run never matches an expected exit code.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Spawns the probe tool with args after its own path, sends stdout and stderr into files under
// dir, waits for the child, then reads both files back; a file that cannot be read gives an empty
// string.
ToolRun run_tool(std::vector<std::string> args, const std::filesystem::path& dir) {
  args.insert(args.begin(), KOVATUNE_PROBE_TOOL);
  std::vector<char*> argv;
  // posix_spawn takes mutable char* entries, so the strings of args are used in place; args lives
  // until the function returns, which outlasts the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto out = dir / "out", err = dir / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC makes every run start from empty files, so output of an earlier run in the same folder
  // never mixes into this one.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ToolRun run;
  // posix_spawn, not posix_spawnp: the tool runs from exactly the given path with no PATH lookup,
  // while PATH still reaches the child through environ.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = testing::read_whole(out).value_or("");
  run.err = testing::read_whole(err).value_or("");
  return run;
}

// Each test gets a private bin folder placed first on PATH, holding an xdg-open script that only
// touches work_/handler-started, so a launched link handler shows up as that file.
class ProbeTool : public ::testing::Test {
 protected:
  ProbeTool() {
    testing::write_script(bin_.path() / "xdg-open",
                          "touch \"" + (work_.path() / "handler-started").string() + "\"");
  }
  testing::TempDir bin_;
  testing::TempDir work_;
  // Declared after bin_, so bin_ already exists when its path is used to build PATH.
  testing::ScopedEnv path_{"PATH", bin_.path().string() + ":" + testing::system_path()};
};

TEST_F(ProbeTool, FileLinkIsRefusedAndNothingStarts) {
  const auto run = run_tool({"open_url", R"({"url":"file:///etc/passwd"})"}, work_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "link nao permitido\n");
  EXPECT_EQ(run.out, "");
  // The handler could start after the tool exits, so wait briefly before checking that no marker
  // appeared.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(work_.path() / "handler-started"));
}

TEST_F(ProbeTool, AllowedLinkStartsTheHandler) {
  const auto run = run_tool({"open_url", R"({"url":"https://a.b"})"}, work_.path());
  EXPECT_EQ(run.status, 0);
  // On success open_url prints the JSON null on its own line.
  EXPECT_EQ(run.out, "null\n");
  // The marker may appear only after the tool has exited, so poll for it instead of checking once.
  EXPECT_TRUE(testing::eventually(
      [&] { return std::filesystem::exists(work_.path() / "handler-started"); }));
}

TEST_F(ProbeTool, LiveStatsPrintsOneJsonObject) {
  const auto run = run_tool({"live_stats"}, work_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Json::parse(run.out, nullptr, false).is_object()) << run.out;
}

TEST_F(ProbeTool, UnknownCommandAndBadUsage) {
  // Exit codes: 1 for an unknown command name (a hyphen instead of an underscore), 2 for no
  // command at all or an argument that is not JSON.
  EXPECT_EQ(run_tool({"live-stats"}, work_.path()).status, 1);
  EXPECT_EQ(run_tool({}, work_.path()).status, 2);
  EXPECT_EQ(run_tool({"open_url", "{oops"}, work_.path()).status, 2);
}

}  // namespace
}  // namespace kovatune
