// The world that every front end drives: its generations are the plain sweep's, its census
// comes every eleventh generation wherever a state left off, and its edits reach the sweeper.
#include <gtest/gtest.h>

#include <vector>

#include "Legend.h"
#include "MapFixture.h"
#include "World.h"

namespace kestrava {
namespace {

using testing::MapFrom;

Raster Island() {
  return MapFrom({
      "SSSSSSSSSSSSSSSS",
      "SOOOOOMOOOOOOOOS",
      "SOaOOOMOOOObOOOS",
      "SOOOOORRRROOOOOS",
      "SOOOWOOOOOOOOcOS",
      "SOOOOOOMMOOOOOOS",
      "SSSSSSSSSSSSSSSS",
  });
}

TEST(World, RunsAsThePlainSweepWithSwitchesChangedOnTheWay) {
  const Raster start = Island();
  World world(start, RunState{12345, 0, 0, {}});
  Raster plainMap = start;
  RandomSource plainRandom(12345);
  const auto plain = MakeSweeper(SweepKind::Plain);
  Switches switches;
  for (int g = 1; g <= 60; ++g) {
    if (g == 20) switches.doubleMove[1] = true;
    if (g == 40) switches.favour = true;
    world.SetSwitches(switches);
    world.Step();
    const Census census = plain->Sweep(plainMap, plainRandom, switches);
    ASSERT_EQ(world.LatestCensus(), census) << "generation " << g;
    ASSERT_EQ(world.Map(), plainMap) << "generation " << g;
    ASSERT_EQ(world.Generator().Seed(), plainRandom.Seed()) << "generation " << g;
  }
  EXPECT_EQ(world.Generation(), 60);
  EXPECT_EQ(world.State().switches, switches);
}

// A world picked up from a save part way through a census period keeps the rhythm of the one
// that went on without stopping.
TEST(World, CensusIsDueEveryEleventhGenerationAcrossAStateRoundTrip) {
  World straight(Island(), RunState{7, 100, 7, {}});
  std::vector<std::int64_t> due;
  for (int g = 0; g < 30; ++g) {
    if (straight.Step()) due.push_back(straight.Generation());
  }
  EXPECT_EQ(due, (std::vector<std::int64_t>{104, 115, 126}));

  World first(Island(), RunState{7, 100, 7, {}});
  for (int g = 0; g < 13; ++g) first.Step();
  const RunState saved = first.State();
  EXPECT_EQ(saved.censusPhase, 9);
  World resumed(first.Map(), saved);
  std::vector<std::int64_t> dueAfter;
  for (int g = 0; g < 17; ++g) {
    if (resumed.Step()) dueAfter.push_back(resumed.Generation());
  }
  EXPECT_EQ(dueAfter, (std::vector<std::int64_t>{115, 126}));
  EXPECT_EQ(resumed.Map(), straight.Map());
  EXPECT_EQ(resumed.State(), straight.State());
}

TEST(World, RefusesACensusPhaseOutsideThePeriod) {
  for (const int phase : {-1, kCensusPeriod}) {
    EXPECT_THROW(World(Island(), RunState{1, 0, phase, {}}), std::invalid_argument) << phase;
  }
}

// The fast sweeper keeps its classes between generations: a painted pixel that it was not
// told of would still spread. The world tells it, so its run stays the plain one's.
TEST(World, PaintedPixelsReachTheFastSweeper) {
  Raster map(5, 3, kSea);
  map.SetPixel(2, 1, kFactions[0].colour);
  World world(map, RunState{1, 0, 0, {}});
  world.Step();
  ASSERT_EQ(world.LatestCensus()[0], 1);
  const PixelWrite drown{2, 1, kSea};
  world.Paint({&drown, 1});
  world.Step();
  EXPECT_EQ(world.LatestCensus()[0], 0);
}

TEST(World, PaintedRunEqualsThePlainSweepOnTheSamePaintedMap) {
  const Raster start = Island();
  World world(start, RunState{99, 0, 0, {}});
  Raster plainMap = start;
  RandomSource plainRandom(99);
  const auto plain = MakeSweeper(SweepKind::Plain);
  // A faction on the far shore, a route across the mountain, the wanderer moved.
  const std::vector<std::vector<PixelWrite>> strokes = {
      {{13, 1, kFactions[4].colour}, {14, 1, kFactions[4].colour}},
      {{6, 1, kRoute}, {6, 2, kRoute}},
      {{4, 4, kOpenLand}, {9, 2, kWanderer}},
  };
  for (int g = 1; g <= 45; ++g) {
    if (g % 15 == 0) {
      const auto& stroke = strokes[g / 15 - 1];
      world.Paint(stroke);
      for (const PixelWrite& w : stroke) plainMap.SetPixel(w.x, w.y, w.colour);
    }
    world.Step();
    plain->Sweep(plainMap, plainRandom, Switches{});
    ASSERT_EQ(world.Map(), plainMap) << "generation " << g;
  }
}

TEST(World, PaintGivesBackWhatUndoesIt) {
  const Raster start = Island();
  World world(start, RunState{3, 0, 0, {}});
  // The same pixel twice in one stroke: undone in reverse, it gets its first colour back.
  const std::vector<PixelWrite> stroke = {
      {1, 1, kMountain}, {2, 1, kRoute}, {1, 1, kFactions[2].colour}};
  const std::vector<PixelWrite> before = world.Paint(stroke);
  ASSERT_EQ(before.size(), stroke.size());
  EXPECT_EQ(world.Map().Pixel(1, 1), kFactions[2].colour);
  const std::vector<PixelWrite> undo(before.rbegin(), before.rend());
  world.Paint(undo);
  EXPECT_EQ(world.Map(), start);
}

TEST(World, RefusesAPixelOutsideTheMapAndPaintsNothing) {
  const Raster start = Island();
  World world(start, RunState{3, 0, 0, {}});
  for (const PixelWrite outside :
       {PixelWrite{-1, 0, kSea}, PixelWrite{16, 0, kSea}, PixelWrite{0, 7, kSea}}) {
    const std::vector<PixelWrite> stroke = {{1, 1, kMountain}, outside};
    EXPECT_THROW(world.Paint(stroke), std::out_of_range);
    EXPECT_EQ(world.Map(), start);
  }
}

TEST(World, ReportsEveryChangeFromOutsideWithItsGeneration) {
  World world(Island(), RunState{3, 0, 0, {}});
  struct Seen {
    WorldChange::Kind kind;
    std::int64_t generation;
    std::size_t pixels;
  };
  std::vector<Seen> seen;
  world.SetObserver([&](const WorldChange& change) {
    seen.push_back({change.kind, change.generation, change.pixels.size()});
  });
  world.Step();
  Switches same = world.CurrentSwitches();
  world.SetSwitches(same);  // no change, no report
  same.doubleMove[0] = true;
  world.SetSwitches(same);
  world.Step();
  const PixelWrite one{1, 1, kMountain};
  world.Paint({&one, 1});
  world.Paint({});  // nothing painted, nothing to report
  world.Replace(Island(), RunState{3, 0, 0, {}});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, WorldChange::Kind::Switches);
  EXPECT_EQ(seen[0].generation, 1);
  EXPECT_EQ(seen[1].kind, WorldChange::Kind::Pixels);
  EXPECT_EQ(seen[1].generation, 2);
  EXPECT_EQ(seen[1].pixels, 1u);
  EXPECT_EQ(seen[2].kind, WorldChange::Kind::Replaced);
  EXPECT_EQ(seen[2].generation, 0);
  EXPECT_EQ(world.LatestCensus(), Census{});
}

}  // namespace
}  // namespace kestrava
