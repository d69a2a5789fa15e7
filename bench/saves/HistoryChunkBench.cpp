// The history chunk of a game of a million generations: a mark every thousand, and strokes
// brushed at even intervals (fifty pixels each, a step of at most one pixel from the one
// before, in a faction's colour), with a switch change every fiftieth. Reported: the chunk's
// bytes, and the time to write and to read it. Argument 0: strokes; argument 1: 1 when the
// game began on the built-in map (named, not stored).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "HistoryChunk.h"
#include "Legend.h"
#include "WorldMap.h"

namespace kestrava::bench {
namespace {

constexpr std::int64_t kGenerations = 1000000;
constexpr int kStrokePixels = 50;

SavedHistory LongGame(int strokes, bool builtIn) {
  std::mt19937 random(1);
  const Raster map = WorldMap(nullptr);
  SavedHistory history;
  if (builtIn) {
    history.builtInMap = FingerprintOf(map);
  } else {
    history.startMap = map;
  }
  history.startState.generator = 42;
  for (int s = 0; s < strokes; ++s) {
    RecordedChange stroke;
    stroke.generation = kGenerations * s / strokes;
    stroke.kind = WorldChange::Kind::Pixels;
    int x = static_cast<int>(random() % map.Width());
    int y = static_cast<int>(random() % map.Height());
    const Rgb colour = kFactions[random() % kFactionCount].colour;
    for (int p = 0; p < kStrokePixels; ++p) {
      stroke.pixels.push_back({x, y, colour});
      x = std::clamp(x + static_cast<int>(random() % 3) - 1, 0, map.Width() - 1);
      y = std::clamp(y + static_cast<int>(random() % 3) - 1, 0, map.Height() - 1);
    }
    history.changes.push_back(std::move(stroke));
    if (s % 50 == 0) {
      RecordedChange switches;
      switches.generation = history.changes.back().generation;
      switches.kind = WorldChange::Kind::Switches;
      switches.switches.doubleMove[random() % kFactionCount] = true;
      history.changes.push_back(switches);
    }
  }
  // The generator and a raster's CRC look random.
  for (std::int64_t g = kHistoryMarkSpacing; g <= kGenerations; g += kHistoryMarkSpacing)
    history.marks.push_back(
        {g, static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random())});
  return history;
}

void Encode(benchmark::State& state) {
  const SavedHistory history = LongGame(static_cast<int>(state.range(0)), state.range(1) == 1);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = EncodeHistoryChunk(history).size();
  state.counters["chunk_bytes"] = static_cast<double>(bytes);
}

void Decode(benchmark::State& state) {
  const SavedHistory history = LongGame(static_cast<int>(state.range(0)), state.range(1) == 1);
  const auto chunk = EncodeHistoryChunk(history);
  const Raster map = WorldMap(nullptr);
  for (auto _ : state)
    benchmark::DoNotOptimize(DecodeHistoryChunk(chunk, map.Width(), map.Height(), kGenerations));
  state.counters["chunk_bytes"] = static_cast<double>(chunk.size());
}

const std::vector<std::vector<std::int64_t>> kCases{{0, 1000, 10000}, {1, 0}};
BENCHMARK(Encode)->ArgsProduct(kCases)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->ArgsProduct(kCases)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrava::bench

BENCHMARK_MAIN();
