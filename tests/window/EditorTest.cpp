// Strokes applied between generations, and their undo and redo.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "Editor.h"
#include "MapFixture.h"
#include "World.h"

namespace kestrava {
namespace {

using testing::MapFrom;
using testing::TextOf;

// A world where something moves every generation: two factions at a coast with a route.
Raster Coast() {
  // Six rows of twenty: columns 8 to 15 are sea, crossed by the route in row 2. The tests below
  // use this size as plain numbers (x < 20, y < 6, corners at 19), so a change here must be
  // carried there.
  return MapFrom({"OOOOOOOOSSSSSSSSOOOO", "OaOOOOOOSSSSSSSSOOOO", "OOOOOOOORRRRRRRROObO",
                  "OOOOOWOOSSSSSSSSOOOO", "OOOOOOOOSSSSSSSSOOOO", "MMMMOOOOSSSSSSSSOOOO"});
}

// The fixed generator start makes any two of these worlds run alike until something is painted.
World CoastWorld() { return World(Coast(), RunState{12345, 0, 0, {}}); }

// One player's session: strokes given as the generation they start at and their points.
struct TimedStroke {
  // Must rise strictly from stroke to stroke. Play looks at one stroke a generation and waits for
  // an exact match, so a repeated or earlier number would hold back that stroke and those behind
  // it.
  int generation;
  int brush;
  int size;
  // Needs at least one point, as Play presses at the first.
  std::vector<MapPoint> points;
};

void Play(World& world, Editor& editor, const std::vector<TimedStroke>& strokes, int generations) {
  auto next = strokes.begin();
  for (int g = 0; g < generations; ++g) {
    if (next != strokes.end() && next->generation == g) {
      editor.Press(kBrushes[next->brush], next->size, next->points.front(), world);
      for (const MapPoint& p : next->points) editor.MoveTo(p);
      editor.Release();
      ++next;
    }
    // Applied before the step, so a stroke given at generation g already takes part in the step
    // from g to g + 1.
    editor.ApplyPending(world);
    world.Step();
  }
}

TEST(Editor, TheSameStrokesAtTheSameGenerationsGiveTheSameWorld) {
  const std::vector<TimedStroke> strokes = {{0, 2, 3, {{10, 0}, {12, 5}}},
                                            {4, kFactionCount + 3, 1, {{8, 4}, {15, 4}}},
                                            {9, kFactionCount, 7, {{2, 2}}}};
  World a = CoastWorld();
  World b = CoastWorld();
  Editor editA;
  Editor editB;
  Play(a, editA, strokes, 30);
  Play(b, editB, strokes, 30);
  EXPECT_EQ(a.Map(), b.Map());
  // The state holds the generator, so this also catches runs that drew differently yet ended on
  // equal maps.
  EXPECT_EQ(a.State(), b.State());

  // The same as writing the pixels under the brush through World::Paint at that generation.
  World c = CoastWorld();
  Editor editC;
  Play(c, editC, {strokes[0]}, 1);
  World d = CoastWorld();
  // A set, because footprints of neighbouring line points overlap and each pixel is to be written
  // once; pairs of y and x sort row by row.
  std::set<std::pair<int, int>> under;
  ForEachLinePoint({10, 0}, {12, 5}, [&](MapPoint p) {
    for (const Offset& o : Footprint(3)) {
      const int x = p.x + o.dx;
      const int y = p.y + o.dy;
      // The line starts in row 0, where a wide brush can hang over the edge, so pixels outside the
      // map are left out.
      if (x >= 0 && y >= 0 && x < 20 && y < 6) under.insert({y, x});
    }
  });
  std::vector<PixelWrite> writes;
  for (const auto& [y, x] : under) writes.push_back({x, y, kBrushes[2].colour});
  d.Paint(writes);
  d.Step();
  EXPECT_EQ(c.Map(), d.Map());
  EXPECT_EQ(c.State(), d.State());

  // A stroke that is not applied before a generation leaves it untouched.
  World e = CoastWorld();
  Editor editE;
  // The press stays pending in the editor; with no ApplyPending, the step knows nothing of it.
  editE.Press(kBrushes[2], 3, {10, 0}, e);
  e.Step();
  World f = CoastWorld();
  f.Step();
  EXPECT_EQ(e.Map(), f.Map());
}

TEST(Editor, UndoPutsBackTheStrokesPixelsAndRedoPaintsThemAgain) {
  World world = CoastWorld();
  Editor editor;
  const Raster start = world.Map();
  editor.Press(FactionBrush(3), 3, {7, 1}, world);
  editor.MoveTo({17, 1});
  editor.Release();
  EXPECT_TRUE(editor.ApplyPending(world));
  const Raster painted = world.Map();
  // Were the maps equal, the undo and redo checks below would pass without proving anything. No
  // generation is stepped here, so whole maps can be compared.
  ASSERT_NE(painted, start);
  editor.Undo(world);
  EXPECT_EQ(world.Map(), start);
  EXPECT_FALSE(editor.History().CanUndo());
  editor.Redo(world);
  EXPECT_EQ(world.Map(), painted);
  editor.Undo(world);
  EXPECT_EQ(world.Map(), start);
  // A new stroke clears what could be redone.
  editor.Press(FactionBrush(4), 1, {0, 0}, world);
  editor.Release();
  // The undo just above left one stroke to redo, and this new one must drop it.
  editor.ApplyPending(world);
  EXPECT_FALSE(editor.History().CanRedo());
}

TEST(Editor, EachStrokeIsOneEntryHoweverManyGenerationsItSpans) {
  World world = CoastWorld();
  Editor editor;
  world.Step();
  // Each pixel goes back to the colour it had just before the brush reached it.
  Raster expected = world.Map();
  // Compares the map just before and just after the brush is applied, leaving out what the step
  // changes, so expected receives the old colour of brushed pixels alone. The step then follows,
  // so that the stroke spans generations.
  const auto apply = [&] {
    const Raster now = world.Map();
    editor.ApplyPending(world);
    for (int y = 0; y < now.Height(); ++y)
      for (int x = 0; x < now.Width(); ++x)
        if (world.Map().Pixel(x, y) != now.Pixel(x, y)) expected.SetPixel(x, y, now.Pixel(x, y));
    world.Step();
  };
  editor.Press(kBrushes[kFactionCount + 2], 1, {0, 0}, world);  // mountain: nothing takes it
  apply();
  editor.MoveTo({19, 0});
  apply();
  editor.MoveTo({19, 5});
  editor.Release();
  // The last piece is applied without a step, so its old colours are taken from this copy instead.
  const Raster unpaintedElsewhere = world.Map();
  editor.ApplyPending(world);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(world.Map().Pixel(x, 0), kMountain);
  for (int y = 0; y < 6; ++y) {
    // The corner at (19, 0) is mountain already from the piece before; its old colour is in
    // expected and must not be overwritten with mountain.
    if (unpaintedElsewhere.Pixel(19, y) != kMountain)
      expected.SetPixel(19, y, unpaintedElsewhere.Pixel(19, y));
  }
  editor.Undo(world);
  // One undo empties the list although the stroke was applied in three pieces.
  EXPECT_FALSE(editor.History().CanUndo());
  // Row 0 and column 19 are what the brush covered; the rest of the map has moved on with the
  // generations and is not compared.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(world.Map().Pixel(x, 0), expected.Pixel(x, 0)) << x;
  for (int y = 0; y < 6; ++y) EXPECT_EQ(world.Map().Pixel(19, y), expected.Pixel(19, y)) << y;
}

TEST(Editor, AStrokeThatChangesNothingIsNoEntryAndKeepsTheRedoList) {
  World world = CoastWorld();
  Editor editor;
  editor.Press(FactionBrush(1), 1, {1, 1}, world);
  editor.Release();
  editor.ApplyPending(world);
  // The first stroke left faction 1 on this pixel, so this one does change it and gives the undo
  // below something to redo.
  editor.Press(FactionBrush(2), 1, {1, 1}, world);
  editor.Release();
  editor.ApplyPending(world);
  editor.Undo(world);
  ASSERT_TRUE(editor.History().CanRedo());
  editor.Press(kBrushes[kFactionCount + 1], 3, {12, 0}, world);  // sea on the sea
  editor.MoveTo({12, 0});
  editor.Release();
  // False tells that no pixel changed: the brush stays within the sea of columns 8 to 15.
  EXPECT_FALSE(editor.ApplyPending(world));
  EXPECT_TRUE(editor.History().CanRedo());
}

TEST(Editor, OpensAndRestartsUndoAsWholeWorlds) {
  World world = CoastWorld();
  Editor editor;
  world.Step();
  editor.Press(FactionBrush(5), 1, {3, 3}, world);
  editor.Release();
  editor.ApplyPending(world);
  const WorldSnapshot before = WorldSnapshot::Of(world);
  const Raster small = MapFrom({"aO", "OS"});
  world.Replace(small, RunState{7, 40, 3, {}});
  // Recorded before the next step, so the second snapshot is the opened world exactly as it began.
  editor.RecordReplace(before, WorldSnapshot::Of(world));
  world.Step();

  editor.Undo(world);
  EXPECT_EQ(world.Map(), before.map);
  EXPECT_EQ(world.State(), before.state);
  // The world had stepped on past 40 before the undo, yet redo returns to the recorded generation
  // 40.
  editor.Redo(world);
  EXPECT_EQ(world.Map(), small);
  EXPECT_EQ(world.State(), (RunState{7, 40, 3, {}}));
  editor.Undo(world);
  editor.Undo(world);  // then the stroke before the open
  // Only the stroke's own pixel is compared, since the world had stepped once before it was
  // painted.
  EXPECT_EQ(world.Map().Pixel(3, 3), Coast().Pixel(3, 3));
}

TEST(Editor, UndoListKeepsTheChangedPixelsNotTheMap) {
  World world(Raster(640, 512, kOpenLand), RunState{1, 0, 0, {}});
  Editor editor;
  for (int i = 0; i < 100; ++i) {
    // Each stroke paints ten pixels of its own column, rows 0 to 9, on open land, so no two
    // strokes share a pixel and every one changes.
    editor.Press(FactionBrush(1 + i % kFactionCount), 1, {i, 0}, world);
    editor.MoveTo({i, 9});
    editor.Release();
    editor.ApplyPending(world);
  }
  // 1,000 changed pixels: a few bytes each, far below one map's 983,040.
  EXPECT_LT(editor.History().MemoryBytes(), 983040u / 20);
  // The lower bound, 4 bytes a pixel, catches a figure that leaves the kept pixels out; the upper
  // one, 49,152, allows about 49.
  EXPECT_GT(editor.History().MemoryBytes(), 1000u * 4);
}

}  // namespace
}  // namespace kestrava
