// One generation of the fast sweep and of the plain one on the world map, fresh and at
// a steady state; the generator alone; and the headline race over 1,500 generations. The fast
// sweep's steady state and race are also run with its draws on a thread beside it, timed by
// the clock on the wall, as the other thread's time is not this one's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "DrawAhead.h"
#include "Sweep.h"
#include "WorldMap.h"

namespace kestrava::bench {
namespace {

constexpr std::uint32_t kSeed = 20261216u;
constexpr int kSteadyAfter = 1000;
constexpr int kRaceGenerations = 1500;

struct State {
  Raster map;
  std::uint32_t seed;
};

const State& Fresh() {
  static const State fresh = [] {
    std::string origin;
    State s{WorldMap(&origin), kSeed};
    std::fprintf(stderr, "world map: %s\n", origin.c_str());
    return s;
  }();
  return fresh;
}

const State& Steady() {
  static const State steady = [] {
    State s = Fresh();
    RandomSource random(s.seed);
    const auto sweeper = MakeSweeper(SweepKind::Fast);
    for (int g = 0; g < kSteadyAfter; ++g) sweeper->Sweep(s.map, random, Switches{});
    s.seed = random.Seed();
    return s;
  }();
  return steady;
}

// Each iteration sweeps the same fresh map once; restoring it is not timed. For the fast
// sweep this includes building its class map, as the window's first generation does.
void FirstGeneration(benchmark::State& bm, SweepKind kind) {
  Raster map = Fresh().map;
  RandomSource random(Fresh().seed);
  const auto sweeper = MakeSweeper(kind);
  for (auto _ : bm) {
    bm.PauseTiming();
    map = Fresh().map;
    random.SetSeed(Fresh().seed);
    bm.ResumeTiming();
    sweeper->RasterChanged();
    benchmark::DoNotOptimize(sweeper->Sweep(map, random, Switches{}));
  }
  bm.counters["generations/s"] =
      benchmark::Counter(static_cast<double>(bm.iterations()), benchmark::Counter::kIsRate);
}

// From the steady state on, generation after generation on one raster, as the window runs:
// the factions hold most of the land and the map no longer changes its make-up.
void SteadyGeneration(benchmark::State& bm, SweepKind kind,
                      DrawsMadeOn drawsOn = DrawsMadeOn::SweepThread) {
  Raster map = Steady().map;
  RandomSource random(Steady().seed);
  const auto sweeper = MakeSweeper(kind, drawsOn);
  sweeper->Sweep(map, random, Switches{});
  for (auto _ : bm) benchmark::DoNotOptimize(sweeper->Sweep(map, random, Switches{}));
  bm.counters["generations/s"] =
      benchmark::Counter(static_cast<double>(bm.iterations()), benchmark::Counter::kIsRate);
}

void BM_FastFirstGeneration(benchmark::State& bm) { FirstGeneration(bm, SweepKind::Fast); }
void BM_PlainFirstGeneration(benchmark::State& bm) { FirstGeneration(bm, SweepKind::Plain); }
void BM_FastSteadyGeneration(benchmark::State& bm) { SteadyGeneration(bm, SweepKind::Fast); }
void BM_PlainSteadyGeneration(benchmark::State& bm) { SteadyGeneration(bm, SweepKind::Plain); }
BENCHMARK(BM_FastFirstGeneration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFirstGeneration)->Unit(benchmark::kMicrosecond);
void BM_FastSteadyGenerationTwoThreads(benchmark::State& bm) {
  SteadyGeneration(bm, SweepKind::Fast, DrawsMadeOn::OwnThread);
}
BENCHMARK(BM_FastSteadyGeneration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastSteadyGenerationTwoThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainSteadyGeneration)->Unit(benchmark::kMicrosecond);

// The generator's serial chain: one multiply-add per draw, each waiting for the last.
void BM_Generator(benchmark::State& bm) {
  RandomSource random(kSeed);
  constexpr int kDraws = 1 << 16;
  for (auto _ : bm) {
    std::uint32_t sum = 0;
    for (int i = 0; i < kDraws; ++i) sum += random.Random(9);
    benchmark::DoNotOptimize(sum);
  }
  bm.SetItemsProcessed(bm.iterations() * kDraws);
}
BENCHMARK(BM_Generator);

// The fast sweep's draws made ahead, refill after refill, as many as a generation at the steady
// state consumes (279,000), in the form this processor runs and in the baseline form.
void BM_DrawsAhead(benchmark::State& bm) {
  const auto draws = std::make_unique<DrawAhead>(static_cast<DrawAhead::Vectors>(bm.range(0)));
  draws->Reset(kSeed);
  constexpr int kPerGeneration = 279000;
  int at = 0;
  for (auto _ : bm) {
    for (int used = 0; used < kPerGeneration; at = draws->Refill(DrawAhead::kRefillAt)) {
      used += DrawAhead::kRefillAt - at;
    }
    benchmark::DoNotOptimize(draws->Ways()[at]);
  }
  bm.SetItemsProcessed(bm.iterations() * kPerGeneration);
}
// vectors: 2 the widest the processor has, 1 AVX2 at most, 0 the baseline.
BENCHMARK(BM_DrawsAhead)
    ->ArgName("vectors")
    ->Arg(static_cast<int>(DrawAhead::Vectors::Widest))
    ->Arg(static_cast<int>(DrawAhead::Vectors::UpToAvx2))
    ->Arg(static_cast<int>(DrawAhead::Vectors::Baseline))
    ->Unit(benchmark::kMicrosecond);

struct RaceResult {
  Raster map;
  std::uint32_t seed = 0;
  Census census{};
};
std::map<std::string, RaceResult> raceResults;

// 1,500 generations from the fresh map, as a player's run.
void Race(benchmark::State& bm, SweepKind kind, const char* name,
          DrawsMadeOn drawsOn = DrawsMadeOn::SweepThread) {
  RaceResult result;
  for (auto _ : bm) {
    result.map = Fresh().map;
    RandomSource random(Fresh().seed);
    const auto sweeper = MakeSweeper(kind, drawsOn);
    for (int g = 0; g < kRaceGenerations; ++g)
      result.census = sweeper->Sweep(result.map, random, Switches{});
    result.seed = random.Seed();
  }
  bm.counters["generations/s"] = benchmark::Counter(
      static_cast<double>(bm.iterations()) * kRaceGenerations, benchmark::Counter::kIsRate);
  raceResults[name] = std::move(result);
}
void BM_FastRace1500(benchmark::State& bm) { Race(bm, SweepKind::Fast, "fast"); }
void BM_PlainRace1500(benchmark::State& bm) { Race(bm, SweepKind::Plain, "plain"); }
void BM_FastRace1500TwoThreads(benchmark::State& bm) {
  Race(bm, SweepKind::Fast, "fast, two threads", DrawsMadeOn::OwnThread);
}
BENCHMARK(BM_FastRace1500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FastRace1500TwoThreads)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlainRace1500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Collects the race's speeds so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("generations/s");
      if (it != run.counters.end()) speeds[run.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> speeds;
};

void PrintRatio(const std::map<std::string, double>& speeds, const std::string& fast,
                const std::string& plain, const char* what) {
  const auto f = speeds.find(fast), p = speeds.find(plain);
  if (f == speeds.end() || p == speeds.end() || p->second <= 0) return;
  std::printf("%s: fast %.0f generations/s, plain %.0f generations/s, ratio %.2f\n", what,
              f->second, p->second, f->second / p->second);
}

}  // namespace
}  // namespace kestrava::bench

int main(int argc, char** argv) {
  using namespace kestrava::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter.speeds, "BM_FastFirstGeneration", "BM_PlainFirstGeneration",
             "first generation");
  PrintRatio(reporter.speeds, "BM_FastSteadyGeneration", "BM_PlainSteadyGeneration",
             "steady state");
  PrintRatio(reporter.speeds, "BM_FastSteadyGenerationTwoThreads/real_time",
             "BM_PlainSteadyGeneration", "steady state, fast on two threads");
  PrintRatio(reporter.speeds, "BM_FastRace1500/iterations:1/real_time",
             "BM_PlainRace1500/iterations:1/real_time", "1,500 generations");
  PrintRatio(reporter.speeds, "BM_FastRace1500TwoThreads/iterations:1/real_time",
             "BM_PlainRace1500/iterations:1/real_time", "1,500 generations, fast on two threads");
  const auto plain = raceResults.find("plain");
  for (const char* name : {"fast", "fast, two threads"}) {
    const auto fast = raceResults.find(name);
    if (fast == raceResults.end() || plain == raceResults.end()) continue;
    const bool same = fast->second.map == plain->second.map &&
                      fast->second.seed == plain->second.seed &&
                      fast->second.census == plain->second.census;
    std::printf("1,500 generations, %s and plain: results %s\n", name,
                same ? "identical" : "DIFFER");
    if (!same) return 1;
  }
  benchmark::Shutdown();
  return 0;
}
