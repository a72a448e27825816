// Cost of one native inventory of the running Linux system, and of the
// whole command body (collector plus fill-ins).
#include <benchmark/benchmark.h>

#include "probes/sys_info/linux/collector.hpp"
#include "probes/sys_info/sys_info.hpp"

namespace {

void LinuxCollector(benchmark::State& state) {
  const kovatune::probes::inventory::linux_host::SystemFileSystemFacts facts;
  for (auto _ : state) {
    auto inventory = kovatune::probes::inventory::linux_host::collect({{}, &facts, std::nullopt});
    benchmark::DoNotOptimize(inventory);
  }
}
BENCHMARK(LinuxCollector)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

void SysInfoCommand(benchmark::State& state) {
  for (auto _ : state) {
    auto inventory = kovatune::probes::sys_info();
    benchmark::DoNotOptimize(inventory);
  }
}
BENCHMARK(SysInfoCommand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
