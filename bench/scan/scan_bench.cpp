// The Linux scan over 20,000 temporary files in nested folders, beside
// `find DIR -type f | wc -l` over the same tree. Goal: the scan within 1.5x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fixture_tree.hpp"
#include "probes/scan/linux/linux_scan.hpp"

namespace {

using kovatune::testing::ScanTree;
namespace scan = kovatune::probes::linux_scan;

// 20 folders x 10 subfolders x 100 files, a tenth of them hidden.
void seed(const ScanTree& t) {
  for (int a = 0; a < 20; ++a)
    for (int b = 0; b < 10; ++b)
      for (int f = 0; f < 100; ++f)
        t.file("tmp/a" + std::to_string(a) + "/b" + std::to_string(b) + "/" +
                   (f % 10 == 0 ? "." : "") + "f" + std::to_string(f),
               "x");
}

const ScanTree& temp_tree() {
  static const ScanTree tree;
  [[maybe_unused]] static const bool seeded = (seed(tree), true);
  return tree;
}

void BM_LinuxScanOver20kTempFiles(benchmark::State& state) {
  const scan::Environment env{temp_tree().root(), {{"HOME", "/home/u"}}};
  std::int64_t files = 0;
  for (auto _ : state) {
    const auto report = scan::scan(env);
    files = report["tempArquivos"].get<std::int64_t>();
    benchmark::DoNotOptimize(files);
  }
  state.counters["files"] = static_cast<double>(files);
}

void BM_CountFilesOver20kTempFiles(benchmark::State& state) {
  const std::string dir = temp_tree().path("tmp").string();
  std::int64_t files = 0;
  for (auto _ : state) {
    files = scan::count_files(dir).files;
    benchmark::DoNotOptimize(files);
  }
  state.counters["files"] = static_cast<double>(files);
}

struct PipeCloser {
  void operator()(FILE* f) const { ::pclose(f); }
};

// `find` with -type f reads file types from the folder listing and never
// stats a file; the scan needs every file's length, one stat per file. The
// second command does that same work, for comparison.
void run_find(benchmark::State& state, const std::string& tail) {
  const std::string command = "find '" + temp_tree().path("tmp").string() + "' " + tail;
  long files = 0;
  for (auto _ : state) {
    std::unique_ptr<FILE, PipeCloser> pipe(::popen(command.c_str(), "r"));
    if (!pipe || std::fscanf(pipe.get(), "%ld", &files) != 1) state.SkipWithError("find failed");
    benchmark::DoNotOptimize(files);
  }
  state.counters["files"] = static_cast<double>(files);
}

void BM_FindTypeFWcL(benchmark::State& state) { run_find(state, "-type f | wc -l"); }
void BM_FindTypeFWithSizes(benchmark::State& state) {
  run_find(state, "-type f -printf '%s\\n' | wc -l");
}

// The walk shares folders among threads: wall time is what the user waits
// for, and the CPU column counts every thread of the process.
BENCHMARK(BM_LinuxScanOver20kTempFiles)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_CountFilesOver20kTempFiles)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FindTypeFWithSizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_FindTypeFWcL)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
