/*
 * Tests the Windows command-line writer and the program search list. Each quote_windows_argument
 * case is checked twice: the exact written text, and that decode_arguments reads it back as the
 * same single argument. decode_arguments is a local reader of the backslash-and-quote convention.
 * windows_command_line is checked as the quoted program name followed by its arguments.
 * search_folders is given its own folder, system folders and a PATH-like string, and returns the
 * folders to search in order.
 */
#include "probes/runner/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "probes/runner/program_search.hpp"

namespace kovatune::probes::process {
namespace {

// The decoding side of the convention (as CommandLineToArgvW applies it to
// the arguments after the program name), to check that writing round-trips.
std::vector<std::string> decode_arguments(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool in_quotes = false;
    while (i < line.size() && (in_quotes || (line[i] != ' ' && line[i] != '\t'))) {
      // A run of backslashes only means something when a quote follows it, so the run is counted
      // before it is looked at.
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        // 2n backslashes before a quote give n backslashes and a quote that toggles quoting. 2n+1
        // give n backslashes and a literal quote. For example, a\\\"b has three backslashes before
        // the quote and reads as a\"b.
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (in_quotes && i + 1 < line.size() && line[i + 1] == '"') {
          // Inside quotes, two quotes in a row give one literal quote and keep quoting on.
          arg += '"';
          ++i;
        } else {
          in_quotes = !in_quotes;
        }
        ++i;
      } else {
        // Backslashes not followed by a quote are kept literally. An unquoted space or tab ends
        // the argument through the loop condition.
        arg.append(backslashes, '\\');
        if (i < line.size() && (in_quotes || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    // A bare "" still pushes an argument, which is how an empty argument round-trips.
    args.push_back(std::move(arg));
  }
  return args;
}

struct QuoteCase {
  std::string arg;
  std::string written;
};

class QuoteArgument : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteArgument, WritesAndRoundTrips) {
  const auto& [arg, written] = GetParam();
  EXPECT_EQ(quote_windows_argument(arg), written);
  EXPECT_EQ(decode_arguments(written), std::vector<std::string>{arg});
}

// A trailing backslash stays single when unquoted (a\), but inside quotes it is doubled ("a b\\")
// so that it does not escape the closing quote. A newline alone does not force quoting.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteArgument,
    ::testing::Values(QuoteCase{"-NoProfile", "-NoProfile"}, QuoteCase{"", "\"\""},
                      QuoteCase{"a b", "\"a b\""}, QuoteCase{"a\tb", "\"a\tb\""},
                      QuoteCase{R"(a"b)", R"(a\"b)"}, QuoteCase{R"(a\b)", R"(a\b)"},
                      QuoteCase{R"(a\"b)", R"(a\\\"b)"}, QuoteCase{R"(a\\"b)", R"(a\\\\\"b)"},
                      QuoteCase{R"(a\)", R"(a\)"}, QuoteCase{R"(a b\)", R"("a b\\")"},
                      QuoteCase{R"(\\srv\share x\\)", R"("\\srv\share x\\\\")"},
                      QuoteCase{"linha1\nlinha2", "linha1\nlinha2"},
                      QuoteCase{"\n$a = \"x\"\n", "\"\n$a = \\\"x\\\"\n\""}));

TEST(CommandLine, ProgramQuotedThenArguments) {
  const std::vector<std::string> args{"-NoProfile", "-Command", "Get-Date | Out-Null", ""};
  const std::string line = windows_command_line("powershell", args);
  EXPECT_EQ(line, R"("powershell" -NoProfile -Command "Get-Date | Out-Null" "")");
  // The program name is cut off at the first space, which works only because "powershell" holds
  // none.
  EXPECT_EQ(decode_arguments(line.substr(line.find(' ') + 1)), args);
}

TEST(SearchFolders, OwnFolderThenSystemThenAbsolutePathEntries) {
  const std::vector<std::filesystem::path> system{"/sys1", "relative"};
  // Relative system folders ("relative") and PATH entries that are empty, ".", "bin" or "./x" are
  // dropped. The quoted entry loses its quotes, and the own folder comes first.
  const auto folders =
      search_folders("/opt/app", system, "/usr/bin::.:bin:/bin:\"/quoted dir\":./x:", ':');
  EXPECT_EQ(folders, (std::vector<std::filesystem::path>{"/opt/app", "/sys1", "/usr/bin", "/bin",
                                                         "/quoted dir"}));
  // With every input empty the list is empty, with no fallback folder.
  EXPECT_EQ(search_folders("", {}, "", ':'), std::vector<std::filesystem::path>{});
}

}  // namespace
}  // namespace kovatune::probes::process
