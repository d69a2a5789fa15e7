// The player's edits without a window: the largest stroke the map allows applied between two
// generations, and what the undo list holds after many strokes.
//   build/release/bench/window/kestrava_paint_bench
#include <benchmark/benchmark.h>

#include <string>

#include "Brush.h"
#include "Editor.h"
#include "Random.h"
#include "Stroke.h"
#include "World.h"
#include "WorldMap.h"

namespace {

using kestrava::Editor;
using kestrava::FactionBrush;
using kestrava::MapPoint;
using kestrava::World;

World WorldOnTheMap() {
  std::string origin;
  World world(kestrava::bench::WorldMap(&origin), kestrava::RunState{4242, 0, 0, {}});
  world.Step();
  return world;
}

// The largest brush from corner to corner in one pointer move, every pixel under it changed:
// the two faction brushes take turns, so each stroke repaints the last one's pixels. Timed
// from the press to the last pixel written through World::Paint.
void BM_LargestStrokeAcrossTheMap(benchmark::State& state) {
  World world = WorldOnTheMap();
  Editor editor;
  const int last = kestrava::kBrushSizes.back();
  const MapPoint far{world.Map().Width() - 1, world.Map().Height() - 1};
  int turn = 0;
  for (auto _ : state) {
    editor.Press(FactionBrush(1 + turn), last, {0, 0}, world);
    editor.MoveTo(far);
    editor.Release();
    editor.ApplyPending(world);
    turn ^= 1;
    state.PauseTiming();
    editor = Editor();  // the undo list of one stroke, not of every iteration's
    state.ResumeTiming();
  }
  kestrava::Stroke stroke(FactionBrush(1), last, world.Map().Width(), world.Map().Height());
  stroke.MoveTo({0, 0});
  stroke.MoveTo(far);
  state.counters["pixels"] = static_cast<double>(stroke.TakePending().size());
}
BENCHMARK(BM_LargestStrokeAcrossTheMap)->Unit(benchmark::kMicrosecond);

// The most a stroke can cover: the largest brush drawn back and forth over the whole map in rows
// of its width, every map pixel painted once.
void BM_StrokeOverTheWholeMap(benchmark::State& state) {
  World world = WorldOnTheMap();
  Editor editor;
  const int last = kestrava::kBrushSizes.back();
  const int width = world.Map().Width();
  const int height = world.Map().Height();
  int turn = 0;
  for (auto _ : state) {
    editor.Press(FactionBrush(1 + turn), last, {0, 0}, world);
    for (int y = 0, row = 0; y < height + last; y += last - 1, ++row) {
      editor.MoveTo({row % 2 == 0 ? 0 : width - 1, y});
      editor.MoveTo({row % 2 == 0 ? width - 1 : 0, y});
    }
    editor.Release();
    editor.ApplyPending(world);
    turn ^= 1;
    state.PauseTiming();
    editor = Editor();
    state.ResumeTiming();
  }
  state.counters["pixels"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_StrokeOverTheWholeMap)->Unit(benchmark::kMicrosecond);

// 1,000 strokes of a player's kind: 7 pixels wide, 40 pixels long, anywhere on the map, with a
// generation between each. The undo list's bytes after them, and per stroke.
void BM_UndoListAfter1000Strokes(benchmark::State& state) {
  for (auto _ : state) {
    World world = WorldOnTheMap();
    Editor editor;
    kestrava::RandomSource places;
    places.SetSeed(1);
    for (int i = 0; i < 1000; ++i) {
      const MapPoint from{static_cast<int>(places.Random(600)),
                          static_cast<int>(places.Random(472))};
      editor.Press(FactionBrush(1 + i % kestrava::kFactionCount), 7, from, world);
      editor.MoveTo({from.x + 40, from.y + 40});
      editor.Release();
      editor.ApplyPending(world);
      world.Step();
    }
    const double bytes = static_cast<double>(editor.History().MemoryBytes());
    state.counters["undo_bytes"] = bytes;
    state.counters["bytes_per_stroke"] = bytes / 1000;
    state.counters["map_bytes"] = static_cast<double>(world.Map().Bytes().size());
  }
}
BENCHMARK(BM_UndoListAfter1000Strokes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
