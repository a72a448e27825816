#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "probes/runner/script_runner.hpp"

extern char** environ;

namespace {

using kovatune::Json;

// run_script finds the fake interpreter by bare name on PATH.
void use_fake_interpreter() {
  static const bool done = [] {
    const std::string path = std::string(KOVATUNE_FAKE_INTERPRETER_DIR) + ":" +
                             (std::getenv("PATH") ? std::getenv("PATH") : "");
    return ::setenv("PATH", path.c_str(), 1) == 0;
  }();
  (void)done;
}

// The same program started bare: posix_spawn with output to /dev/null and a
// plain waitpid. The difference to BM_RunScript is the runner's overhead.
void BM_SpawnBare(benchmark::State& state) {
  const std::string program = std::string(KOVATUNE_FAKE_INTERPRETER_DIR) + "/powershell";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_SpawnBare)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RunScript(benchmark::State& state) {
  use_fake_interpreter();
  const std::string script(11396, 'x');  // as long as the largest embedded script
  for (auto _ : state) {
    Json result = kovatune::probes::run_script(script);
    if (!result.is_object()) {
      state.SkipWithError("no result");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_RunScript)->Unit(benchmark::kMicrosecond)->UseRealTime();

// About 1 MB of script output in the shape the probes print: a BOM, a
// warning line, then one line of compact JSON with nested records.
std::string one_megabyte_output() {
  std::string out =
      "\xEF\xBB\xBF"
      "AVISO: exemplo\r\n[";
  for (int i = 0; out.size() < (1u << 20); ++i) {
    if (i) out += ',';
    out +=
        R"({"nome":"Jogo número )" + std::to_string(i) +
        R"(","plataforma":"Steam","tamanhoGB":12.5,"caminho":"C:\\Games\\x","ok":true,"n":null})";
  }
  out += "]\r\n";
  return out;
}

void BM_ParseOneMegabyte(benchmark::State& state) {
  const std::string output = one_megabyte_output();
  for (auto _ : state) {
    Json result = kovatune::probes::parse_script_output(output);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(output.size()));
}
BENCHMARK(BM_ParseOneMegabyte)->Unit(benchmark::kMillisecond);

// The floor under any parser that answers the program's JSON type: building
// (here: copying) the same tree of std::map objects and freeing it again.
void BM_JsonTreeCopyFloor(benchmark::State& state) {
  const Json parsed = kovatune::probes::parse_script_output(one_megabyte_output());
  for (auto _ : state) {
    Json copy = parsed;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_JsonTreeCopyFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
