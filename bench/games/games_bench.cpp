// The Linux games finder over a busy home: 500 Steam manifests spread over
// three libraries and 200 application entries (a third of them games).
#include <benchmark/benchmark.h>

#include <string>

#include "fixture_tree.hpp"
#include "probes/games/linux/game_finder.hpp"

namespace {

using kovatune::testing::GamesTree;

// Writes a libraryfolders.vdf into the first library that lists all three libraries, then spreads
// the manifests round-robin by i % 3, so the libraries get 167, 167 and 166 of them, with app ids
// 10000 to 10499.
void build_busy_home(const GamesTree& t) {
  const std::string libraries[] = {"/home/u/.local/share/Steam", "/mnt/a/SteamLibrary",
                                   "/mnt/b/SteamLibrary"};
  t.write(libraries[0] + "/steamapps/libraryfolders.vdf",
          "\"libraryfolders\"\n{\n\t\"0\" { \"path\" \"/home/u/.local/share/Steam\" }\n"
          "\t\"1\" { \"path\" \"/mnt/a/SteamLibrary\" }\n\t\"2\" { \"path\" "
          "\"/mnt/b/SteamLibrary\" }\n}\n");
  for (int i = 0; i < 500; ++i) {
    t.steam_manifest(libraries[i % 3], 10000 + i, "Game Number " + std::to_string(i));
  }
  for (int i = 0; i < 200; ++i) {
    // Every third entry (i = 0, 3, ..., 198) is marked as a game, which gives 67 game entries and
    // 133 utilities.
    const std::string categories = (i % 3 == 0) ? "Game;ActionGame;" : "Utility;";
    t.write("/usr/share/applications/app" + std::to_string(i) + ".desktop",
            "[Desktop Entry]\nType=Application\nName=Desktop App " + std::to_string(i) +
                "\nExec=app" + std::to_string(i) + "\nIcon=app\nCategories=" + categories +
                "\nComment=Something to read past\n");
  }
}

void BM_FindGamesBusyHome(benchmark::State& state) {
  GamesTree t;
  // The fixture is built once, outside the timed loop, so only find_games is measured.
  build_busy_home(t);
  std::size_t found = 0;
  for (auto _ : state) {
    auto list = kovatune::probes::find_games(t.env());
    // Only the last iteration's count survives the loop, and it is reported as the games counter.
    found = list.entries().size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["games"] = static_cast<double>(found);
}
BENCHMARK(BM_FindGamesBusyHome)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
