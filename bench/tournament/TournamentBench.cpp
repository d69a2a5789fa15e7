// Eight worlds of 110 generations on the world map, on 1 and 2 threads (and more where the
// machine has the cores). Wall time counts, since the threads run side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Tournament.h"
#include "WorldMap.h"

namespace kestrava::bench {
namespace {

constexpr std::uint32_t kFirstSeed = 20261216u;
constexpr std::uint32_t kWorlds = 8;
constexpr std::int64_t kGenerations = 110;

const Raster& Map() {
  static const Raster map = [] {
    std::string origin;
    Raster m = WorldMap(&origin);
    std::fprintf(stderr, "world map: %s\n", origin.c_str());
    return m;
  }();
  return map;
}

void Tournament(benchmark::State& bm) {
  simcli::TournamentSettings settings;
  settings.seeds = {kFirstSeed, kFirstSeed + kWorlds - 1};
  settings.generations = kGenerations;
  settings.jobs = static_cast<int>(bm.range(0));
  std::uint64_t worlds = 0;
  for (auto _ : bm) {
    const auto outcome = simcli::RunTournament(
        Map(), settings, [](const simcli::WorldRow& row) { benchmark::DoNotOptimize(row); }, {},
        {});
    worlds += outcome.finished;
  }
  bm.counters["worlds/s"] =
      benchmark::Counter(static_cast<double>(worlds), benchmark::Counter::kIsRate);
  bm.counters["generations/s"] =
      benchmark::Counter(static_cast<double>(worlds * kGenerations), benchmark::Counter::kIsRate);
}

BENCHMARK(Tournament)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrava::bench

BENCHMARK_MAIN();
