/*
 * Tests run_script, which starts the first executable powershell found on PATH with fixed
 * arguments and the script, and returns its output parsed by parse_script_output or null.
 * FakeInterpreter puts a temporary folder first on PATH, places a /bin/sh script named powershell
 * there, and after each test requires that no child of this process is left unreaped. Output
 * tables check what the parser accepts. Other tests cover the arguments passed, draining both
 * pipes, the PATH search rules, killing on time-out, and parallel runs. ensure_list is tested on
 * its own table.
 */
#include "probes/runner/script_runner.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <vector>

#include "common/report_text.hpp"
#include "support/child_processes.hpp"

namespace kovatune::probes {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// A fake `powershell` first on PATH; the system folders stay after it so the
// fake can use head, tr and sleep.
class FakeInterpreter : public ::testing::Test {
 protected:
  // The fake is an executable /bin/sh script, so a test only gives the lines the interpreter
  // should run.
  void install(const std::string& body) { testing::write_script(dir_.path() / "powershell", body); }
  std::filesystem::path file(const char* name) const { return dir_.path() / name; }

  // Every child run_script starts, including killed ones, must have been waited for by the end of
  // the test.
  void TearDown() override { EXPECT_TRUE(testing::zombie_children().empty()); }

  // dir_ is declared before path_, so it exists when PATH is built from it. The order is reversed
  // on destruction, so PATH is restored before the folder is removed.
  TempDir dir_;
  testing::ScopedEnv path_{"PATH", dir_.path().string() + ":" + testing::system_path()};
};

using Runner = FakeInterpreter;

struct OutputCase {
  const char* name;
  const char* body;
  const char* expected;  // JSON text; "null" for no result
};

class RunnerOutput : public FakeInterpreter, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(RunnerOutput, ParsesWhatTheInterpreterPrints) {
  install(GetParam().body);
  // The script starts with a newline on purpose, and the fakes never read it, so only their
  // printed output decides the result.
  EXPECT_EQ(run_script("\n$x = 1\n", 10s), Json::parse(GetParam().expected));
}

// BOM and CRLF are dropped, and a warning line before the JSON is skipped. A bracket in that
// leading prose, or text after the JSON, gives null. Exit status and a kill after printing do not
// matter, stderr is never parsed, and stdin reads as immediately at end of file.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerOutput,
    ::testing::Values(
        OutputCase{"bom", R"(printf '\357\273\277{"a":1}\r\n')", R"({"a":1})"},
        OutputCase{"warning_line", R"(printf 'AVISO: modulo ausente\n{"a":1}\n')", R"({"a":1})"},
        OutputCase{"bracket_in_leading_text", R"(printf 'texto [x] antes\n{"a":1}\n')", "null"},
        OutputCase{"trailing_text", R"(printf '{"a":1}\nmais texto\n')", "null"},
        OutputCase{"trailing_blank_lines", R"(printf '{"a":1}\n\n\r\n  \n')", R"({"a":1})"},
        OutputCase{"top_level_list", R"(printf '[{"nome":"x"},2]')", R"([{"nome":"x"},2])"},
        OutputCase{"invalid_utf8", R"(printf '{"s":"a\377b\300"}')", R"({"s":"a\ufffdb\ufffd"})"},
        OutputCase{"exit_code_1", R"(printf '{"a":1}'; exit 1)", R"({"a":1})"},
        OutputCase{"json_only_on_stderr", R"(printf '{"a":1}' >&2)", "null"},
        OutputCase{"no_output", "exit 0", "null"},
        OutputCase{"killed_by_signal", R"(printf '{"a":1}'; kill -9 $$)", R"({"a":1})"},
        OutputCase{"stdin_is_null_device",
                   R"(if read -r line; then printf '"data"'; else printf '["eof"]'; fi)",
                   R"(["eof"])"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Runner, PassesFixedArgumentsAndTheScriptVerbatim) {
  // The fake saves its sixth argument (the script) to a file and prints the first five plus the
  // argument count. The expected count of 6 shows that the script is a single argument.
  install(R"(printf '%s' "$6" > ")" + file("script").string() +
          R"("; printf '["%s","%s","%s","%s","%s",%d]' "$1" "$2" "$3" "$4" "$5" $#)");
  const std::string script = "\n$a = \"x y\" # 'q' \\\\\" \t\n[pscustomobject]@{} | ConvertTo-Json";
  EXPECT_EQ(
      run_script(script, 10s),
      Json::parse(R"(["-NoProfile","-NonInteractive","-ExecutionPolicy","Bypass","-Command",6])"));
  // The script arrives byte for byte, with its quotes, backslashes, tab and newlines untouched.
  EXPECT_EQ(testing::read_whole(file("script")), script);
}

TEST_F(Runner, DrainsBothStreamsOfEightMegabytes) {
  // stderr is written first and in full: a runner reading only stdout would
  // block forever on the full stderr pipe.
  install(R"(head -c 8388608 /dev/zero | tr '\0' e >&2
printf '{"s":"'; head -c 8388608 /dev/zero | tr '\0' a; printf '"}')");
  // 8388608 bytes is 8 MiB on each stream. The bound is wide because the pipes must be read at the
  // same time, not one after the other.
  const Json result = run_script("", 60s);
  ASSERT_TRUE(result.is_object());
  EXPECT_EQ(result["s"].get<std::string>().size(), 8388608u);
}

TEST_F(Runner, MissingInterpreterIsNull) {
  // With no powershell anywhere on PATH the answer is null rather than an exception.
  testing::ScopedEnv only_empty_dir("PATH", dir_.path().string());
  EXPECT_TRUE(run_script("", 10s).is_null());
}

TEST_F(Runner, NeverSearchesTheCurrentDirectory) {
  install(R"(printf '{"found":true}')");
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  // The fake sits in the current directory, and each spelling here (an empty entry, ":", ".",
  // "./") could name it. The fake must not be found through any of them.
  for (const char* path : {"", ":", ".", "::/nonexistent", "./"}) {
    testing::ScopedEnv p("PATH", path);
    EXPECT_TRUE(run_script("", 10s).is_null()) << "PATH=" << path;
  }
  // The working directory is process-wide, so it is restored for the tests that follow.
  std::filesystem::current_path(old_cwd);
}

TEST_F(Runner, SkipsANonExecutableCandidate) {
  TempDir second;
  // Written without the execute bit, this first candidate must be passed over in favour of the one
  // in the second folder.
  testing::write_file(dir_.path() / "powershell", "not a program");
  testing::write_script(second.path() / "powershell", R"(printf '{"second":true}')");
  testing::ScopedEnv p("PATH", dir_.path().string() + ":" + second.path().string());
  EXPECT_EQ(run_script("", 10s), Json::parse(R"({"second":true})"));
}

TEST_F(Runner, HangIsKilledAfterTheBoundWithItsGroup) {
  // The background sleep keeps the pipes open after the interpreter itself
  // has gone; both must be killed.
  install("sleep 30 &\necho $! > \"" + file("bg").string() +
          "\"\nprintf '{\"a\":1}'\nexec sleep 30");
  // The fake prints valid JSON before hanging, yet a time-out still gives null. Five seconds
  // allows the 500 ms bound plus the time to kill the process and reap it.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(run_script("", 500ms).is_null());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  const auto bg = testing::read_whole(file("bg"));
  ASSERT_TRUE(bg.has_value());
  const long bg_pid = std::stol(*bg);
  // A zombie counts as gone: the sleep's parent is the interpreter's process, not this test.
  EXPECT_TRUE(testing::eventually([&] {
    const auto st = testing::proc_stat(bg_pid);
    return !st || st->state == 'Z' || st->state == 'X';
  })) << "background child still alive";
}

TEST_F(Runner, ChildThatOutlivesItsPipesIsWaitedFor) {
  // Both pipes close 0.3 s before the child exits. End of file on the pipes must not stop
  // run_script from waiting for the exit, or TearDown would find a zombie.
  install(R"(printf '{"a":1}'; exec >&- 2>&-; sleep 0.3)");
  EXPECT_EQ(run_script("", 10s), Json::parse(R"({"a":1})"));
}

TEST_F(Runner, ParallelRunsDoNotSerialise) {
  install(R"(sleep 0.4; printf '{"a":1}')");
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::future<Json>> runs;
  for (int i = 0; i < 4; ++i) {
    runs.push_back(std::async(std::launch::async, [] { return run_script("", 10s); }));
  }
  for (auto& r : runs) EXPECT_EQ(r.get(), Json::parse(R"({"a":1})"));
  // Four 0.4 s runs one after another would take 1.6 s, so staying under 1.5 s shows that they
  // overlap.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

struct ParseCase {
  const char* name;
  // The bytes are held as std::string so that the nul_after case can carry an embedded NUL.
  std::string bytes;
  const char* expected;
};

class ParseOutput : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseOutput, Table) {
  EXPECT_EQ(parse_script_output(GetParam().bytes), Json::parse(GetParam().expected));
}

// Space characters beyond ASCII after the document are ignored, but a second document, a comment,
// trailing garbage, a NUL, or a number too big for a double gives null. Invalid UTF-8 outside a
// string is dropped, while inside a string it becomes U+FFFD. A number past the 64-bit range takes
// a different parsing path and must still meet the depth limit: 2000 levels are refused while the
// 1000 in the fidelity test pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOutput,
    ::testing::Values(
        ParseCase{"empty", "", "null"}, ParseCase{"blank", " \r\n\t", "null"},
        ParseCase{"plain_text", "nada aqui", "null"},
        ParseCase{"nbsp_after", "{\"a\":1}\xC2\xA0\xE3\x80\x80", R"({"a":1})"},
        ParseCase{"two_documents", "{} {}", "null"}, ParseCase{"trailing_comma", "[1,]", "null"},
        ParseCase{"comment_after", "{\"a\":1} // x", "null"},
        ParseCase{"unclosed", "{\"a\":", "null"},
        ParseCase{"scalar_after_text", "valor: 5", "null"},
        ParseCase{"nested", "x {\"a\":[1,{\"b\":null}]}\n", R"({"a":[1,{"b":null}]})"},
        ParseCase{"nul_after", std::string("{}\0", 3), "null"},
        ParseCase{"number_overflow", "[1e400]", "null"},
        // Deeper than any script prints: writing it back would exhaust the stack.
        ParseCase{"too_deep", std::string(100000, '[') + std::string(100000, ']'), "null"},
        ParseCase{"too_deep_slow_path",
                  std::string(2000, '[') + "18446744073709551616" + std::string(2000, ']'), "null"},
        ParseCase{"invalid_utf8_outside", "\xFF{\"a\":\"\xC3\"}", R"({"a":"\ufffd"})"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Whatever path the parser takes, values and number types must be those of
// the program's own JSON reader.
bool same_types(const Json& a, const Json& b) {
  // Types and sizes are compared at every level before ==, so that equal values of different
  // number kinds, such as 1 and 1.0, are still told apart.
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_types(a[i], b[i])) return false;
    }
  }
  if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it) {
      // Every key of a must exist in b with a matching value. Since the sizes are already equal,
      // this also covers b's keys.
      if (!b.contains(it.key()) || !same_types(it.value(), b[it.key()])) return false;
    }
  }
  return a == b;
}

TEST(ParseOutputFidelity, MatchesTheStrictReader) {
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  // Keys run k15 down to k0 and then k24 down to k1, so k1 to k15 each appear twice, and k3
  // appears a third time as an object. The result must match Json::parse for whichever duplicate
  // it keeps.
  std::string wide = "{";
  for (int i = 40; i > 0; --i)
    wide += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + ",";
  wide += "\"k3\":{\"k3\":0,\"k1\":[]}}";
  // The numbers cover the 64-bit limits, 2^64 (one past the unsigned maximum), negative zero and
  // an underflowing exponent, next to escapes, a surrogate pair and duplicate keys.
  const std::vector<std::string> docs{
      R"({"i":-5,"u":5,"z":0,"f":1.0,"e":2.5e3,"max":18446744073709551615,"min":-9223372036854775808})",
      R"([18446744073709551616, -0.0, 1e-400, "\u00e9\ud83d\ude00", {"k":1,"k":2}])",
      R"({"s":"a\"b\\c\n","t":true,"n":null,"o":{},"l":[]})", deep,
      // Keys arrive in any order, repeated, sharing first bytes, beyond ASCII,
      // with nested objects between the fields of their parent.
      R"({"nome":1,"n":{"z":1,"a":{"k":0,"k":[{"b":2,"a":1}]}},"":0,"\u00e9":1,"z":2,"nome":3,"no":4})",
      wide};
  for (const auto& doc : docs) {
    // Reported text never carries controls, whichever reader parsed it.
    Json expected = Json::parse(doc);
    // Control characters are removed from the reference too, so the "\n" in the third document
    // does not count as a difference.
    text::strip_controls_in(expected);
    EXPECT_TRUE(same_types(parse_script_output(doc), expected)) << doc.substr(0, 80);
  }
}

struct ListCase {
  const char* name;
  const char* before;
  const char* after;
};

class EnsureList : public ::testing::TestWithParam<ListCase> {};

TEST_P(EnsureList, Table) {
  Json object = Json::parse(GetParam().before);
  // An object or scalar is wrapped in a one-element list. An absent or null key becomes an empty
  // list, and an existing list is left as it is.
  ensure_list(object, "rede");
  EXPECT_EQ(object, Json::parse(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnsureList,
    ::testing::Values(ListCase{"object", R"({"rede":{"nome":"eth0"}})",
                               R"({"rede":[{"nome":"eth0"}]})"},
                      ListCase{"absent", R"({"x":1})", R"({"rede":[],"x":1})"},
                      ListCase{"null", R"({"rede":null})", R"({"rede":[]})"},
                      ListCase{"list_kept", R"({"rede":[1,2]})", R"({"rede":[1,2]})"},
                      ListCase{"empty_list", R"({"rede":[]})", R"({"rede":[]})"},
                      ListCase{"string", R"({"rede":"x"})", R"({"rede":["x"]})"},
                      ListCase{"number", R"({"rede":0})", R"({"rede":[0]})"},
                      ListCase{"boolean", R"({"rede":false})", R"({"rede":[false]})"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kovatune::probes
