// Cost of the two live commands on this machine. Targets: one live_stats
// sample (median) within 40 us; live_slow within 5 ms with ~200 processes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "probes/live/linux/proc_sampler.hpp"
#include "probes/live/linux/slow_sample.hpp"
#include "probes/live/live_state.hpp"

namespace {

using namespace kovatune::probes;

void BM_LiveStatsSample(benchmark::State& state) {
  // One LiveState is shared by all iterations, so every sample runs against the same state object.
  LiveState live;
  for (auto _ : state) benchmark::DoNotOptimize(live_stats(live));
}
BENCHMARK(BM_LiveStatsSample)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The pieces of one sample, to see where the time goes.
void BM_SamplerPieces(benchmark::State& state) {
  linux_live::ProcSampler sampler;
  // The argument comes from DenseRange(0, 3) and picks one piece per run. It also indexes names
  // below, so the order of the ifs and the order of names must match.
  const auto piece = state.range(0);
  for (auto _ : state) {
    if (piece == 0) sampler.refresh_cpu();
    if (piece == 1) sampler.refresh_memory();
    if (piece == 2) benchmark::DoNotOptimize(sampler.list_volumes());
    if (piece == 3) benchmark::DoNotOptimize(sampler.volume_space("/"));
  }
  static const char* const names[] = {"proc/stat", "proc/meminfo", "mountinfo", "statvfs"};
  state.SetLabel(names[piece]);
}
BENCHMARK(BM_SamplerPieces)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_LiveSlow(benchmark::State& state) {
  std::int64_t procs = 0;
  for (auto _ : state) {
    const auto answer = live_slow();
    // An answer that is not an object, or has a missing or non-numeric procs field, counts as 0.
    procs =
        answer.is_object() && answer["procs"].is_number() ? answer["procs"].get<std::int64_t>() : 0;
  }
  state.counters["procs"] = static_cast<double>(procs);
}
BENCHMARK(BM_LiveSlow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same walk over a fixture of 200 processes, for machines with few.
void BM_SlowSampleFixture200(benchmark::State& state) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kovatune-live-bench-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, which is why pattern is a mutable string rather than a
  // temporary.
  const std::filesystem::path root = ::mkdtemp(pattern.data());
  for (int pid = 1; pid <= 200; ++pid) {
    // Each of the 200 fake processes gets two thread folders (pid and pid + 1000) and a stat line
    // that differs only in its pid.
    const auto dir = root / "proc" / std::to_string(pid);
    std::filesystem::create_directories(dir / "task" / std::to_string(pid));
    std::filesystem::create_directories(dir / "task" / std::to_string(pid + 1000));
    std::ofstream(dir / "stat")
        << pid << " (worker) S 1 1 1 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 2 0 10 1000 100\n";
  }
  // The cpuinfo holds two cpu MHz lines, one per listed core.
  std::ofstream(root / "proc" / "cpuinfo") << "cpu MHz\t\t: 2096.024\ncpu MHz\t\t: 2096.024\n";
  for (auto _ : state) benchmark::DoNotOptimize(linux_live::read_slow_sample(root));
  // The fixture is deleted only after the timed loop ends.
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_SlowSampleFixture200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
