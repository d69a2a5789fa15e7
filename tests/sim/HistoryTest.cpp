// Going back: a world rebuilt at any generation is the world as it was then, byte for byte,
// with the player's switches and strokes on the way, and within the history's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "History.h"
#include "Legend.h"
#include "RasterPack.h"

namespace kestrava {
namespace {

// Land with a few factions, mountains, a strait with a route and the wanderer.
Raster Continent(int width, int height, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Raster map(width, height, kOpenLand);
  for (int x = 0; x < width; ++x) {
    map.SetPixel(x, 0, kSea);
    map.SetPixel(x, height - 1, kSea);
  }
  for (int y = 0; y < height; ++y) {
    map.SetPixel(0, y, kSea);
    map.SetPixel(width - 1, y, kSea);
    map.SetPixel(width / 2, y, y == height / 2 ? kRoute : kSea);
  }
  for (int i = 0; i < width * height / 20; ++i)
    map.SetPixel(1 + rng() % (width - 2), 1 + rng() % (height - 2), kMountain);
  for (int f = 0; f < kFactionCount; ++f)
    map.SetPixel(1 + rng() % (width - 2), 1 + rng() % (height - 2), kFactions[f].colour);
  map.SetPixel(3, 3, kWanderer);
  return map;
}

struct Snapshot {
  Raster map;
  RunState state;
  Census census;
};

// The player's doings at some generations: switches ticked and unticked, strokes painted.
void Play(World& world, std::int64_t g) {
  if (g % 97 == 0) {
    Switches s = world.CurrentSwitches();
    s.doubleMove[g % kFactionCount] = !s.doubleMove[g % kFactionCount];
    s.favour = g % 2 == 0;
    world.SetSwitches(s);
  }
  if (g % 131 == 0) {
    std::vector<PixelWrite> stroke;
    for (int i = 0; i < 5; ++i)
      stroke.push_back({5 + i, 5 + static_cast<int>(g % 20), kFactions[g % kFactionCount].colour});
    world.Paint(stroke);
  }
}

class HistoryRun : public ::testing::Test {
 protected:
  static constexpr std::int64_t kGenerations = 1500;
  // Small spacings, so that a short game has checkpoints of every age.
  static constexpr HistoryLimits kLimits{std::size_t{64} << 20, 8, 64};

  void SetUp() override {
    start_ = Continent(48, 36, 5);
    World straight(start_, RunState{777, 40, 3, {}});
    snapshots_.emplace(40, Snapshot{straight.Map(), straight.State(), {}});
    for (std::int64_t g = 41; g <= 40 + kGenerations; ++g) {
      Play(straight, g - 1);
      straight.Step();
      snapshots_.emplace(g, Snapshot{straight.Map(), straight.State(), straight.LatestCensus()});
    }
  }

  // The same game, played under a history.
  void PlayUnder(History& history, World& world, std::int64_t until) {
    while (world.Generation() < until) {
      Play(world, world.Generation());
      history.Step();
    }
  }

  void ExpectAsStraight(const World& world, const char* how) {
    const Snapshot& s = snapshots_.at(world.Generation());
    ASSERT_TRUE(world.Map() == s.map) << how << " at " << world.Generation();
    ASSERT_EQ(world.State(), s.state) << how << " at " << world.Generation();
    ASSERT_EQ(world.LatestCensus(), s.census) << how << " at " << world.Generation();
  }

  Raster start_;
  std::map<std::int64_t, Snapshot> snapshots_;
};

TEST_F(HistoryRun, RebuildsAnyGenerationAsTheStraightRunHadIt) {
  World world(start_, RunState{777, 40, 3, {}});
  History history(world, kLimits);
  PlayUnder(history, world, 40 + kGenerations);
  EXPECT_EQ(history.End(), 40 + kGenerations);
  EXPECT_GT(history.Changes().size(), 20u);
  std::mt19937 rng(11);
  std::vector<std::int64_t> targets = {40, 41, 40 + kGenerations, 47, 48, 49};
  for (int i = 0; i < 30; ++i) targets.push_back(40 + rng() % (kGenerations + 1));
  for (const std::int64_t g : targets) {
    history.GoTo(g);
    ExpectAsStraight(world, "gone to");
  }
  // Replaying forward from the past runs the recorded changes too.
  history.GoTo(100);
  while (world.Generation() < history.End()) history.Step();
  ExpectAsStraight(world, "replayed to");
}

TEST_F(HistoryRun, CheckpointsThinOutBehindAndStayWithinTheBudget) {
  World world(start_, RunState{777, 40, 3, {}});
  History history(world, kLimits);
  PlayUnder(history, world, 40 + kGenerations);
  // One every 8 generations would be 188; thinned by age to about a tenth of that.
  EXPECT_LT(history.CheckpointCount(), 60u);

  World tight(start_, RunState{777, 40, 3, {}});
  const std::size_t budget = 20 * PackRaster(start_).size();
  History small(tight, HistoryLimits{budget, 8, 16});
  PlayUnder(small, tight, 40 + kGenerations);
  EXPECT_LE(small.Bytes(), budget + budget / 4);
  for (const std::int64_t g :
       {std::int64_t{40}, std::int64_t{333}, std::int64_t{1000}, 40 + kGenerations - 1}) {
    small.GoTo(g);
    ExpectAsStraight(tight, "with a tight budget");
  }
}

TEST_F(HistoryRun, AChangeInThePastDropsWhatCameAfter) {
  World world(start_, RunState{777, 40, 3, {}});
  History history(world, kLimits);
  PlayUnder(history, world, 600);
  history.GoTo(300);
  const std::size_t changesBefore = history.Changes().size();
  const PixelWrite stone{10, 10, kMountain};
  world.Paint({&stone, 1});
  EXPECT_EQ(history.End(), 300);
  EXPECT_EQ(history.LastDropped(), 300);
  EXPECT_LT(history.Changes().size(), changesBefore);
  EXPECT_EQ(history.Changes().back().generation, 300);
  // The new course is recorded as the old one was.
  for (int i = 0; i < 50; ++i) history.Step();
  const Raster at350 = world.Map();
  const RunState state350 = world.State();
  history.GoTo(310);
  history.GoTo(350);
  EXPECT_TRUE(world.Map() == at350);
  EXPECT_EQ(world.State(), state350);
  EXPECT_FALSE(world.Map() == snapshots_.at(350).map);
}

// A story told elsewhere, as a save carries it: the world stands at its end, and every
// generation before is rebuilt on demand, as the straight run had it.
TEST_F(HistoryRun, AnAdoptedStoryRebuildsItsGenerationsOnDemand) {
  World played(start_, RunState{777, 40, 3, {}});
  History told(played, kLimits);
  PlayUnder(told, played, 40 + kGenerations);
  const std::int64_t end = 40 + kGenerations;

  World world(played.Map(), played.State());
  History history(world, kLimits);
  history.Adopt(start_, RunState{777, 40, 3, {}}, told.Changes());
  EXPECT_EQ(history.Start(), 40);
  EXPECT_EQ(history.End(), end);
  EXPECT_EQ(history.CheckpointCount(), 2u);
  EXPECT_FALSE(history.CensusKnown());
  EXPECT_EQ(history.StepsTo(end - 1), kGenerations - 1);  // from the start: nothing between

  // Far from the end, the end is restored; near it, run to, and so checked.
  history.GoTo(700);
  EXPECT_EQ(history.StepsTo(end), 0);
  // Its census is counted once a rebuild reaches the end.
  history.GoTo(end - 1);
  EXPECT_EQ(history.StepsTo(end), 1);
  history.GoTo(end);
  EXPECT_FALSE(history.StrayedAt());
  ExpectAsStraight(world, "reached");
  std::mt19937 rng(5);
  std::vector<std::int64_t> targets = {end - 1, 700, 41, 40, end};
  for (int i = 0; i < 20; ++i) targets.push_back(40 + rng() % (kGenerations + 1));
  for (const std::int64_t g : targets) {
    // The snapshots are taken before the player's doings at their generation; GoTo applies them.
    if (g % 97 == 0 || g % 131 == 0) continue;
    history.GoTo(g);
    ExpectAsStraight(world, "rebuilt");
    EXPECT_LE(history.StepsTo(g == 40 ? 41 : g - 1), 64) << "no checkpoint left near " << g;
  }
  EXPECT_TRUE(history.CensusKnown());
  EXPECT_GT(history.CheckpointCount(), 10u);
  EXPECT_FALSE(history.StrayedAt());

  // Going on from the end is a new generation, and the story stays kept behind it.
  history.GoTo(end);
  history.Step();
  EXPECT_EQ(history.End(), end + 1);
  history.GoTo(end - 3);
  ExpectAsStraight(world, "behind the old end");
}

TEST_F(HistoryRun, AStoryThatLeadsElsewhereIsFoundOutAtItsEnd) {
  World played(start_, RunState{777, 40, 3, {}});
  History told(played, kLimits);
  PlayUnder(told, played, 340);
  // A stroke the game never had, on the outer row, which no generation sweeps: a change
  // dropped from the story could heal over by the end on some maps, this one cannot.
  std::vector<RecordedChange> changes = told.Changes();
  const Rgb corner = played.Map().Pixel(0, 0);
  const Rgb other = corner == kMountain ? kFactions[0].colour : kMountain;
  const RecordedChange stray{200, WorldChange::Kind::Pixels, {}, {PixelWrite{0, 0, other}}};
  changes.insert(std::upper_bound(changes.begin(), changes.end(), stray,
                                  [](const RecordedChange& a, const RecordedChange& b) {
                                    return a.generation < b.generation;
                                  }),
                 stray);

  World world(played.Map(), played.State());
  History history(world, kLimits);
  history.Adopt(start_, RunState{777, 40, 3, {}}, changes);
  history.GoTo(339);
  EXPECT_FALSE(history.StrayedAt()) << "the end is not reached yet";
  history.Step();
  EXPECT_EQ(history.StrayedAt(), 340);

  // A stroke made at the end before anything is rebuilt is part of the end the story reaches.
  World again(played.Map(), played.State());
  History whole(again, kLimits);
  whole.Adopt(start_, RunState{777, 40, 3, {}}, told.Changes());
  const PixelWrite stone{7, 7, kMountain};
  again.Paint({&stone, 1});
  const Raster painted = again.Map();
  whole.GoTo(300);
  whole.GoTo(340);
  EXPECT_TRUE(again.Map() == painted);
  whole.GoTo(339);
  whole.Step();
  EXPECT_FALSE(whole.StrayedAt());
  EXPECT_TRUE(again.Map() == painted);
}

TEST(History, AnotherWorldBeginsANewHistory) {
  World world(Continent(20, 12, 1), RunState{1, 0, 0, {}});
  History history(world);
  for (int i = 0; i < 30; ++i) history.Step();
  world.Replace(Continent(20, 12, 2), RunState{9, 500, 4, {}});
  EXPECT_EQ(history.Start(), 500);
  EXPECT_EQ(history.End(), 500);
  EXPECT_TRUE(history.Changes().empty());
  EXPECT_EQ(history.StartMap(), world.Map());
  EXPECT_THROW(history.GoTo(499), std::out_of_range);
  EXPECT_THROW(history.GoTo(501), std::out_of_range);
}

TEST(RasterPack, GivesBackTheRasterItWasGiven) {
  std::mt19937 rng(3);
  Raster noise(37, 23);
  for (int y = 0; y < noise.Height(); ++y)
    for (int x = 0; x < noise.Width(); ++x)
      noise.SetPixel(x, y,
                     Rgb{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                         static_cast<std::uint8_t>(rng())});
  const Raster cases[] = {Raster(), Raster(1, 1, kSea), Raster(640, 512, kOpenLand), noise,
                          Continent(64, 48, 8)};
  for (const Raster& map : cases) {
    EXPECT_EQ(UnpackRaster(PackRaster(map)), map) << map.Width() << " x " << map.Height();
  }
  EXPECT_LT(PackRaster(Continent(640, 512, 8)).size(), 640u * 512 * 3 / 10);
}

TEST(RasterPack, RefusesBytesItDidNotWrite) {
  const std::vector<std::uint8_t> good = PackRaster(Continent(16, 9, 4));
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      std::vector<std::uint8_t>(good.begin(), good.end() - 1),  // cut short
      good,
      {0x80, 0x80, 0x04, 0x01},  // a side of 65536 and more
      {2, 2, 1, 0, 0, 0, 1, 5},  // a run past the end
      {2, 2, 1, 0, 0, 0, 3, 4},  // a colour not in the palette
      {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // a count too long
  };
  bad[2].push_back(0);  // a byte after the last run
  for (const auto& bytes : bad) EXPECT_THROW(UnpackRaster(bytes), std::runtime_error);
}

}  // namespace
}  // namespace kestrava
