// The rules of one generation on maps of a few pixels, with the real generator steered by
// choosing seeds whose draws force a direction or a contest's outcome; for both sweepers.
#include <gtest/gtest.h>

#include "Legend.h"
#include "MapFixture.h"
#include "Sweep.h"

namespace kestrava {
namespace {

using testing::MapFrom;
using testing::SeedAfter;
using testing::SeedWhere;
using testing::TextOf;
using testing::Towards;
using Draws = std::vector<std::uint32_t>;
using Rows = std::vector<std::string>;

struct Outcome {
  Rows map;
  Census census;
  std::uint32_t seed;  // the generator's state after the sweep
};

// A fresh sweeper of the kind under test for each raster.
class SweepKindTest : public ::testing::TestWithParam<SweepKind> {
 protected:
  std::unique_ptr<Sweeper> Fresh() const { return MakeSweeper(GetParam()); }

  Outcome Run(Raster map, std::uint32_t seed, Switches switches = {}) const {
    RandomSource random(seed);
    const Census census = Fresh()->Sweep(map, random, switches);
    return {TextOf(map), census, random.Seed()};
  }
};

class SpreadStep : public SweepKindTest {};
class Wanderer : public SweepKindTest {};
class Generation : public SweepKindTest {};

Census CensusOf(std::initializer_list<std::pair<int, int>> counts) {
  Census census{};
  for (auto [faction, count] : counts) census[faction - 1] = count;
  return census;
}

// Faction 1 in row 1 with a single open cell: the target in row 0, which is never visited.
TEST_P(SpreadStep, TakesFreeLandWithoutAContest) {
  for (const char land : {'O', 'R'}) {
    const std::string top = std::string("S") + land + "S";
    const std::uint32_t seed = SeedWhere({9}, [](const Draws& d) { return d[0] == Towards(8); });
    const Outcome got = Run(MapFrom({top, "SaS", "SSS"}), seed);
    EXPECT_EQ(got.map, (Rows{"SaS", "SaS", "SSS"})) << land;
    EXPECT_EQ(got.seed, SeedAfter(seed, 1)) << "no contest draws after taking " << land;
    EXPECT_EQ(got.census, CensusOf({{1, 1}}));
  }
}

TEST_P(SpreadStep, ContestsAnythingThatIsNeitherBlockedNorFree) {
  struct Case {
    const char* name;
    char defender;
    std::function<bool(std::uint32_t a, std::uint32_t b)> draws;
    char after;
  };
  const Case cases[] = {
      {"attacker draws higher", 'b', [](auto a, auto b) { return b < a; }, 'a'},
      {"a tie goes to the attacker", 'b', [](auto a, auto b) { return b == a; }, 'a'},
      {"defender draws higher", 'b', [](auto a, auto b) { return b > a; }, 'b'},
      {"the skip colour is contested", 'K', [](auto a, auto b) { return b <= a; }, 'a'},
      {"an inert colour is contested", 'I', [](auto a, auto b) { return b <= a; }, 'a'},
      {"own colour: two draws, no change", 'a', [](auto a, auto b) { return b <= a; }, 'a'},
  };
  for (const Case& c : cases) {
    const std::uint32_t seed = SeedWhere(
        {9, 360, 360}, [&](const Draws& d) { return d[0] == Towards(8) && c.draws(d[1], d[2]); });
    const Outcome got = Run(MapFrom({std::string("S") + c.defender + "S", "SaS", "SSS"}), seed);
    EXPECT_EQ(got.map[0], std::string("S") + c.after + "S") << c.name;
    EXPECT_EQ(got.seed, SeedAfter(seed, 3)) << c.name;
  }
}

TEST_P(SpreadStep, GivesUpAfterFiftyFailedAttempts) {
  // The free cell above exists, but none of the fifty draws names it.
  const std::uint32_t seed = SeedWhere(Draws(50, 9), [](const Draws& d) {
    for (auto v : d) {
      if (v == Towards(8)) return false;
    }
    return true;
  });
  const Outcome got = Run(MapFrom({"SOS", "SaS", "SSS"}), seed);
  EXPECT_EQ(got.map, (Rows{"SOS", "SaS", "SSS"}));
  EXPECT_EQ(got.seed, SeedAfter(seed, 50));
}

// A neighbour chosen at the first attempt or at one of the last three is contested all the same:
// its two contest draws follow the draw that chose it, against its own colour too.
TEST_P(SpreadStep, AChoiceAtTheLastAttemptsIsStillContested) {
  for (const int misses : {0, 47, 48, 49}) {
    for (const char defender : {'a', 'b'}) {
      Draws ranges(misses, 9);
      ranges.insert(ranges.end(), {9, 360, 360});
      const std::uint32_t seed = SeedWhere(ranges, [&](const Draws& d) {
        for (int i = 0; i < misses; ++i) {
          if (d[i] == Towards(8)) return false;
        }
        return d[misses] == Towards(8) && d[misses + 2] <= d[misses + 1];
      });
      const Outcome got = Run(MapFrom({std::string("S") + defender + "S", "SaS", "SSS"}), seed);
      EXPECT_EQ(got.map[0], "SaS") << misses << " misses against " << defender;
      EXPECT_EQ(got.seed, SeedAfter(seed, misses + 3)) << misses << " misses against " << defender;
    }
  }
}

TEST_P(SpreadStep, NeverEntersSeaMountainOrTheWanderer) {
  for (const char* walls : {"SSS", "MMM", "WMS"}) {
    const Outcome got = Run(MapFrom({walls, "MaM", walls}), 99);
    EXPECT_EQ(got.map, (Rows{walls, "MaM", walls}));
    EXPECT_EQ(got.seed, SeedAfter(99, 50)) << walls;
  }
}

TEST_P(Wanderer, SwapsPlacesWithWhatItMeets) {
  const std::uint32_t seed = SeedWhere({9}, [](const Draws& d) { return d[0] == Towards(8); });
  struct Case {
    const char* top;
    bool favour;
    const char* left;
  };
  const Case cases[] = {
      {"SOS", false, "SOS"},  // open land
      {"SbS", false, "SbS"},  // another faction
      {"SIS", false, "SIS"},  // an inert colour
      {"SOS", true, "SaS"},   // favouritism leaves the capital's colour behind
      {"SbS", true, "SaS"},
  };
  for (const Case& c : cases) {
    Switches switches;
    switches.favour = c.favour;
    const Outcome got = Run(MapFrom({c.top, "SWS", "SSS"}), seed, switches);
    EXPECT_EQ(got.map, (Rows{"SWS", c.left, "SSS"})) << c.top << " favour " << c.favour;
    EXPECT_EQ(got.seed, SeedAfter(seed, 1)) << "a swap draws no contest";
  }
}

TEST_P(Wanderer, BoxedInStaysPut) {
  const Outcome got = Run(MapFrom({"SMS", "SWS", "MSM"}), 4);
  EXPECT_EQ(got.map, (Rows{"SMS", "SWS", "MSM"}));
  EXPECT_EQ(got.seed, SeedAfter(4, 50));
}

TEST_P(Wanderer, IsMetAgainAfterAStepDown) {
  // Down into row 2, where the same sweep finds it and it climbs back up.
  const std::uint32_t seed =
      SeedWhere({9, 9}, [](const Draws& d) { return d[0] == Towards(2) && d[1] == Towards(8); });
  const Outcome got = Run(MapFrom({"SSS", "SWS", "SOS", "SSS"}), seed);
  EXPECT_EQ(got.map, (Rows{"SSS", "SWS", "SOS", "SSS"}));
  EXPECT_EQ(got.seed, SeedAfter(seed, 2));
}

TEST_P(Generation, GainsBelowAndToTheRightSpreadInTheSameGeneration) {
  struct Case {
    std::vector<std::string_view> before;
    int direction;
    int counted;
  };
  const Case cases[] = {
      {{"SSSS", "SaOS", "SSSS"}, 6, 2},  // right: visited again this generation
      {{"SSSS", "SOaS", "SSSS"}, 4, 1},  // left: not before the next
      {{"SSS", "SaS", "SOS", "SSS"}, 2, 2},
      {{"SSS", "SOS", "SaS", "SSS"}, 8, 1},
  };
  for (const Case& c : cases) {
    const std::uint32_t seed =
        SeedWhere({9}, [&](const Draws& d) { return d[0] == Towards(c.direction); });
    const Outcome got = Run(MapFrom(c.before), seed);
    EXPECT_EQ(got.census, CensusOf({{1, c.counted}})) << "direction " << c.direction;
  }
}

TEST_P(Generation, DoubleMoveSpreadsTwiceFromTheSamePixel) {
  const std::uint32_t seed =
      SeedWhere({9, 9}, [](const Draws& d) { return d[0] == Towards(8) && d[1] == Towards(7); });
  Switches doubled;
  doubled.doubleMove[0] = true;
  const Outcome twice = Run(MapFrom({"SOOOS", "SSaSS", "SSSSS"}), seed, doubled);
  EXPECT_EQ(twice.map[0], "SaaOS");
  EXPECT_EQ(twice.seed, SeedAfter(seed, 2));

  const Outcome once = Run(MapFrom({"SOOOS", "SSaSS", "SSSSS"}), seed);
  EXPECT_EQ(once.map[0], "SOaOS");
  EXPECT_EQ(once.seed, SeedAfter(seed, 1));

  // The switch of one faction leaves the others alone.
  Switches other;
  other.doubleMove[1] = true;
  EXPECT_EQ(Run(MapFrom({"SOOOS", "SSaSS", "SSSSS"}), seed, other).map, once.map);
}

TEST_P(Generation, PixelsThatNeverSpreadDrawNothing) {
  for (const char still : {'K', 'I', 'O', 'R'}) {
    const std::string row = std::string("SO") + still + "OS";
    const Outcome got = Run(MapFrom({"SOOOS", row, "SOOOS"}), 17);
    EXPECT_EQ(got.map, (Rows{"SOOOS", row, "SOOOS"})) << still;
    EXPECT_EQ(got.seed, 17u) << still;
    EXPECT_EQ(got.census, Census{}) << still;
  }
}

TEST_P(Generation, VisitsNoRowOfARasterTwoHigh) {
  for (auto rows : {std::vector<std::string_view>{"aOWb"}, {"aOWb", "OcOd"}}) {
    Raster map = MapFrom(rows);
    const Raster before = map;
    RandomSource random(5);
    EXPECT_EQ(Fresh()->Sweep(map, random, {}), Census{});
    EXPECT_EQ(map, before);
    EXPECT_EQ(random.Seed(), 5u);
  }
}

TEST_P(Generation, CountsEveryFactionAndSkipsTheOuterRows) {
  // Rows 0 and 3 hold factions too, but only rows 1 and 2 are visited.
  const Outcome got = Run(MapFrom({"aaaa", "SbtS", "SttS", "cccc"}), 3);
  EXPECT_EQ(got.census, CensusOf({{2, 1}, {20, 3}}));
}

TEST_P(Generation, TreatsCellsOutsideTheRasterAsBlocked) {
  // No sea frame: pixels in the first and last columns spread too, and must only ever
  // reach cells inside the raster.
  Raster map = MapFrom({"OOOOO", "aOOOb", "OOOOO", "cOOOd", "OOOOO"});
  RandomSource random(2024);
  const auto sweeper = Fresh();
  for (int g = 0; g < 30; ++g) sweeper->Sweep(map, random, {});
  EXPECT_EQ(map.Width(), 5);
  int factionPixels = 0;
  for (const std::string& row : TextOf(map)) {
    for (char c : row) factionPixels += (c >= 'a' && c <= 'd');
  }
  EXPECT_GT(factionPixels, 4);

  // A single column: only straight up or down can ever be entered.
  Raster column = MapFrom({"O", "a", "O"});
  const std::uint32_t seed = SeedWhere({9}, [](const Draws& d) { return d[0] == Towards(2); });
  RandomSource steered(seed);
  Fresh()->Sweep(column, steered, {});
  EXPECT_EQ(TextOf(column), (Rows{"O", "a", "a"}));
}

std::string KindName(const ::testing::TestParamInfo<SweepKind>& info) {
  return info.param == SweepKind::Plain ? "Plain" : "Fast";
}

INSTANTIATE_TEST_SUITE_P(Sweepers, SpreadStep, ::testing::Values(SweepKind::Plain, SweepKind::Fast),
                         KindName);
INSTANTIATE_TEST_SUITE_P(Sweepers, Wanderer, ::testing::Values(SweepKind::Plain, SweepKind::Fast),
                         KindName);
INSTANTIATE_TEST_SUITE_P(Sweepers, Generation, ::testing::Values(SweepKind::Plain, SweepKind::Fast),
                         KindName);

}  // namespace
}  // namespace kestrava
