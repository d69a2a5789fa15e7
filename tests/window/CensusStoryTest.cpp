// The chart's copy of the world's story: every generation's census kept exactly, folded as
// --plot folds it, kept after going back, cut where the history is cut, begun anew with it.
#include <gtest/gtest.h>

#include <map>

#include "CensusStory.h"
#include "FormFixture.h"
#include "History.h"
#include "World.h"

namespace kestrava::window_test {
namespace {

// A world on the fixture map whose every generation's census the story follows, as the
// window's chart does after each generation.
struct Followed {
  World world{FixtureMap(), RunState{77, 0, 0, {}}};
  History history{world};
  CensusStory story;
  std::map<std::int64_t, Census> seen;

  void Step(std::int64_t generations) {
    for (std::int64_t i = 0; i < generations; ++i) {
      history.Step();
      story.Follow(history, world);
      if (world.Generation() == history.End()) seen[world.Generation()] = world.LatestCensus();
    }
  }
  // The series a --plot run over the story's generations folds.
  CensusSeries PlotSeries() const {
    CensusSeries series(story.End() - story.Start(), kPlotColumns);
    for (std::int64_t g = story.Start() + 1; g <= story.End(); ++g)
      series.Add(g - story.Start(), seen.at(g));
    return series;
  }
  void ExpectAsSeen(const char* how) const {
    for (std::int64_t g = story.Start() + 1; g <= story.End(); ++g) {
      ASSERT_EQ(story.At(g), seen.at(g)) << how << ", generation " << g;
    }
    EXPECT_EQ(story.Series().Columns(), PlotSeries().Columns()) << how;
  }
  void FlipSwitch() {
    Switches switches = world.CurrentSwitches();
    switches.favour = !switches.favour;
    world.SetSwitches(switches);
  }
};

// Past two blocks of kept counts and past the plot's columns, so the series folds.
constexpr std::int64_t kLong = 2 * CensusStory::kBlock + 500;

TEST(CensusStory, KeepsEveryGenerationAndFoldsAsThePlotDoes) {
  Followed f;
  f.Step(kLong);
  EXPECT_EQ(f.story.Start(), 0);
  EXPECT_EQ(f.story.End(), kLong);
  f.ExpectAsSeen("a straight run");
  EXPECT_LT(f.story.Series().Columns().size(), static_cast<std::size_t>(kLong));
  EXPECT_EQ(f.story.At(0), Census{});
  EXPECT_EQ(f.story.At(kLong + 1), Census{});
}

TEST(CensusStory, GoingBackKeepsTheStoryAndStepsAlongItAddNothing) {
  Followed f;
  f.Step(300);
  f.history.GoTo(120);
  f.story.Follow(f.history, f.world);
  EXPECT_EQ(f.story.End(), 300);
  f.Step(50);  // along the history, to 170
  EXPECT_EQ(f.world.Generation(), 170);
  EXPECT_EQ(f.story.End(), 300);
  f.ExpectAsSeen("after going back and forth");
}

// A change behind the end cuts the story there, at block edges and inside blocks alike; the
// generations after it are the new story's.
TEST(CensusStory, AChangeBehindTheEndCutsTheStoryThere) {
  for (const std::int64_t cut : {std::int64_t{0}, std::int64_t{1}, CensusStory::kBlock,
                                 CensusStory::kBlock + 1, kLong - 1}) {
    Followed f;
    f.Step(kLong);
    f.history.GoTo(cut);
    f.FlipSwitch();
    f.story.Follow(f.history, f.world);
    EXPECT_EQ(f.story.End(), cut) << cut;
    for (std::int64_t g = cut + 1; g <= kLong; ++g) f.seen.erase(g);
    f.ExpectAsSeen("cut");
    f.Step(40);
    EXPECT_EQ(f.story.End(), cut + 40) << cut;
    f.ExpectAsSeen("cut and run on");
  }
}

TEST(CensusStory, AStrokeBehindTheEndCutsItToo) {
  Followed f;
  f.Step(200);
  f.history.GoTo(90);
  const PixelWrite stroke{10, 10, kFactions[7].colour};
  f.world.Paint({&stroke, 1});
  f.Step(1);
  EXPECT_EQ(f.story.End(), 91);
  for (std::int64_t g = 92; g <= 200; ++g) f.seen.erase(g);
  f.ExpectAsSeen("after the stroke");
  EXPECT_GT(f.story.At(91)[7], 0);
}

// Two cuts before the story looks again: the later one, further back, is where it ends.
TEST(CensusStory, TwoCutsBetweenLooksCutAtTheLaterOne) {
  Followed f;
  f.Step(500);
  f.history.GoTo(400);
  f.FlipSwitch();
  f.history.GoTo(150);
  f.FlipSwitch();
  f.story.Follow(f.history, f.world);
  EXPECT_EQ(f.story.End(), 150);
}

TEST(CensusStory, AnotherWorldBeginsANewStory) {
  Followed f;
  f.Step(100);
  f.world.Replace(FixtureMap(), RunState{5, 1000, 3, {}});
  f.story.Follow(f.history, f.world);
  EXPECT_EQ(f.story.Start(), 1000);
  EXPECT_EQ(f.story.End(), 1000);
  EXPECT_TRUE(f.story.Series().Columns().empty());
  f.Step(30);
  EXPECT_EQ(f.story.End(), 1030);
  f.ExpectAsSeen("the new story");
  // The same start again (a restart): the story is begun anew all the same.
  f.world.Replace(FixtureMap(), RunState{5, 1000, 3, {}});
  f.story.Follow(f.history, f.world);
  EXPECT_EQ(f.story.End(), 1000);
}

// A save's story adopted by the history is not run: the chart's begins where it was opened,
// and a change back in the adopted part begins it there.
TEST(CensusStory, AnAdoptedStoryBeginsWhereItWasOpened) {
  Followed saved;
  saved.Step(300);
  Followed f;
  f.Step(500);  // a longer story before, none of which may stay
  f.world.Replace(saved.world.Map(), saved.world.State(), saved.world.LatestCensus());
  f.history.Adopt(FixtureMap(), RunState{77, 0, 0, {}}, {});
  f.story.Follow(f.history, f.world);
  EXPECT_EQ(f.story.End(), f.story.Start());
  f.Step(1);
  EXPECT_EQ(f.story.Start(), 300);
  EXPECT_EQ(f.story.End(), 301);
  EXPECT_EQ(f.story.At(301), f.world.LatestCensus());
  f.history.GoTo(150);
  f.FlipSwitch();
  f.Step(10);
  EXPECT_EQ(f.story.Start(), 150);
  EXPECT_EQ(f.story.End(), 160);
  f.ExpectAsSeen("after a change in the adopted part");
}

}  // namespace
}  // namespace kestrava::window_test
