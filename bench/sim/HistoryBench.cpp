// What keeping a world's history costs: running with it against running without, the memory
// it holds after long games, the time to rebuild a generation of them, and of a story adopted
// from a save.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "History.h"
#include "RasterPack.h"
#include "WorldMap.h"

namespace kestrava::bench {
namespace {

constexpr std::uint32_t kSeed = 20261218u;
constexpr int kRunGenerations = 1500;

const Raster& Map() {
  static const Raster map = [] {
    std::string origin;
    return WorldMap(&origin);
  }();
  return map;
}

void Run(benchmark::State& bm, bool withHistory) {
  for (auto _ : bm) {
    World world(Map(), RunState{kSeed, 0, 0, {}});
    if (withHistory) {
      History history(world);
      for (int g = 0; g < kRunGenerations; ++g) history.Step();
    } else {
      for (int g = 0; g < kRunGenerations; ++g) world.Step();
    }
    benchmark::DoNotOptimize(world.LatestCensus());
  }
  bm.counters["generations/s"] = benchmark::Counter(
      static_cast<double>(bm.iterations()) * kRunGenerations, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(Run, without_history, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Run, with_history, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// A checkpoint's packing, on the world map some way into a game.
void Pack(benchmark::State& bm) {
  World world(Map(), RunState{kSeed, 0, 0, {}});
  for (int g = 0; g < 500; ++g) world.Step();
  std::size_t bytes = 0;
  for (auto _ : bm) bytes = PackRaster(world.Map()).size();
  bm.counters["KB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(Pack)->Unit(benchmark::kMicrosecond);

// The times to rebuild 40 generations of a game picked at random, shortest first.
std::vector<double> RebuildSeconds(History& history, std::int64_t generations) {
  std::mt19937_64 rng(7);
  std::vector<double> seconds;
  for (int i = 0; i < 40; ++i) {
    const auto g = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(generations));
    const auto start = std::chrono::steady_clock::now();
    history.GoTo(g);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds;
}

// One long game with a switch changed now and then; then generations picked at random are
// rebuilt, and the median and worst times are reported.
void LongGame(benchmark::State& bm) {
  const std::int64_t generations = bm.range(0);
  for (auto _ : bm) {
    World world(Map(), RunState{kSeed, 0, 0, {}});
    History history(world);
    for (std::int64_t g = 0; g < generations; ++g) {
      if (g % 5000 == 0) {
        Switches s = world.CurrentSwitches();
        s.doubleMove[g / 5000 % kFactionCount] = !s.doubleMove[g / 5000 % kFactionCount];
        world.SetSwitches(s);
      }
      history.Step();
    }
    bm.counters["MB"] = static_cast<double>(history.Bytes()) / (1 << 20);
    bm.counters["checkpoints"] = static_cast<double>(history.CheckpointCount());
    const std::vector<double> seconds = RebuildSeconds(history, generations);
    bm.counters["rebuild_median_s"] = seconds[seconds.size() / 2];
    bm.counters["rebuild_worst_s"] = seconds.back();
  }
}
BENCHMARK(LongGame)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

// A save's story taken by a world at its end, as the window opens it: the first way back runs
// from the start (its rate is reported), and leaves checkpoints that make the generations after
// it quick, as the median and worst of 40 more at random show.
void AdoptedStory(benchmark::State& bm) {
  const std::int64_t generations = bm.range(0);
  World played(Map(), RunState{kSeed, 0, 0, {}});
  History told(played);
  for (std::int64_t g = 0; g < generations; ++g) told.Step();
  for (auto _ : bm) {
    World world(played.Map(), played.State());
    History history(world);
    history.Adopt(Map(), RunState{kSeed, 0, 0, {}}, told.Changes());
    const auto start = std::chrono::steady_clock::now();
    history.GoTo(generations - 1);
    const double first =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bm.counters["first_generations/s"] = static_cast<double>(generations - 1) / first;
    const std::vector<double> seconds = RebuildSeconds(history, generations);
    bm.counters["then_median_s"] = seconds[seconds.size() / 2];
    bm.counters["then_worst_s"] = seconds.back();
    bm.counters["MB"] = static_cast<double>(history.Bytes()) / (1 << 20);
  }
}
BENCHMARK(AdoptedStory)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace kestrava::bench

BENCHMARK_MAIN();
