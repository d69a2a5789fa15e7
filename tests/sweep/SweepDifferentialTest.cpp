// The fast sweep against the plain one written from the rules: same raster, census of every
// generation and generator state, on maps neither was tuned for.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ClassMap.h"
#include "FastSweep.h"
#include "Legend.h"
#include "Sweep.h"

namespace kestrava {
namespace {

// Colours one byte away from the legend's: they must count as inert, never as their neighbour.
const std::vector<Rgb> kNearMisses = {
    {0, 58, 83}, {80, 80, 81},  {0, 129, 0}, {41, 49, 17},  {255, 255, 254},
    {0, 112, 1}, {52, 75, 244}, {1, 0, 0},   {170, 48, 49}, {0, 0, 254},
};

enum class Terrain {
  Speckled,  // every pixel drawn independently: every class next to every other
  Blobs,     // sea with land masses and factions in patches: long runs to skip, real borders
  Crowded,   // almost all faction pixels: the steady state's contests
};

struct MapCase {
  const char* name;
  int width;
  int height;
  bool seaFrame;
  Terrain terrain;
  int wanderers;
  int generations;
};

Rgb AnyColour(std::mt19937& rng) {
  const int pick = static_cast<int>(rng() % 36);
  if (pick < 20) return kFactions[pick].colour;
  switch (pick) {
    case 20:
    case 21:
      return kSea;
    case 22:
      return kMountain;
    case 23:
    case 24:
      return kOpenLand;
    case 25:
      return kRoute;
    case 26:
      return kSkip;
    case 27:
      return kWanderer;
    case 28:
    case 29:
      return Rgb{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                 static_cast<std::uint8_t>(rng())};
    default:
      return kNearMisses[rng() % kNearMisses.size()];
  }
}

Rgb LandColour(std::mt19937& rng) {
  const int pick = static_cast<int>(rng() % 10);
  if (pick < 6) return kOpenLand;
  if (pick < 7) return kRoute;
  if (pick < 8) return kMountain;
  if (pick < 9) return kFactions[rng() % kFactionCount].colour;
  return kNearMisses[rng() % kNearMisses.size()];
}

void Fill(Raster& map, int cx, int cy, int radius, Rgb colour, std::mt19937& rng) {
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (x < 0 || y < 0 || x >= map.Width() || y >= map.Height()) continue;
      const int dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy <= radius * radius + static_cast<int>(rng() % 3)) {
        map.SetPixel(x, y, colour);
      }
    }
  }
}

Raster MakeMap(const MapCase& c, std::mt19937& rng) {
  Raster map(c.width, c.height, kSea);
  const int area = c.width * c.height;
  switch (c.terrain) {
    case Terrain::Speckled:
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) map.SetPixel(x, y, AnyColour(rng));
      break;
    case Terrain::Blobs:
      for (int i = 0; i < 1 + area / 300; ++i) {
        Fill(map, rng() % c.width, rng() % c.height, 2 + rng() % 9, LandColour(rng), rng);
      }
      for (int i = 0; i < 1 + area / 150; ++i) {
        Fill(map, rng() % c.width, rng() % c.height, rng() % 3,
             kFactions[rng() % kFactionCount].colour, rng);
      }
      for (int i = 0; i < area / 200; ++i) {
        map.SetPixel(rng() % c.width, rng() % c.height, AnyColour(rng));
      }
      break;
    case Terrain::Crowded:
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          map.SetPixel(
              x, y,
              rng() % 8 == 0 ? AnyColour(rng) : kFactions[(x / 7 + y / 5) % kFactionCount].colour);
      break;
  }
  for (int i = 0; i < c.wanderers; ++i) map.SetPixel(rng() % c.width, rng() % c.height, kWanderer);
  if (c.seaFrame) {
    for (int x = 0; x < c.width; ++x) {
      map.SetPixel(x, 0, kSea);
      map.SetPixel(x, c.height - 1, kSea);
    }
    for (int y = 0; y < c.height; ++y) {
      map.SetPixel(0, y, kSea);
      map.SetPixel(c.width - 1, y, kSea);
    }
  }
  return map;
}

Switches AnySwitches(std::mt19937& rng) {
  Switches s;
  // Half the runs without any double move: the sweep takes another way then.
  const bool doubles = rng() % 2 == 0;
  for (bool& on : s.doubleMove) on = doubles && rng() % 4 == 0;
  s.favour = rng() % 2 == 0;
  return s;
}

std::string Describe(const Raster& a, const Raster& b) {
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        return "first differing pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return "rasters equal";
}

// Runs both sweeps side by side and stops at the first generation where they part; the fast
// one in the form this processor runs, with no vectors wider than AVX2, in the form every x86-64
// processor runs, and with its draws made on a thread of their own.
void ExpectSameRun(const Raster& map, std::uint32_t seed, const Switches& switches,
                   int generations) {
  using Vectors = DrawAhead::Vectors;
  struct Form {
    const char* name;
    Vectors vectors;
    DrawsMadeOn drawsOn;
  };
  for (const Form form :
       {Form{"widest vectors", Vectors::Widest, DrawsMadeOn::SweepThread},
        Form{"up to AVX2", Vectors::UpToAvx2, DrawsMadeOn::SweepThread},
        Form{"SSE2 only", Vectors::Baseline, DrawsMadeOn::SweepThread},
        Form{"draws on their own thread", Vectors::Widest, DrawsMadeOn::OwnThread}}) {
    SCOPED_TRACE(form.name);
    Raster fastMap = map, plainMap = map;
    RandomSource fast(seed), plain(seed);
    FastSweeper fastSweeper(form.vectors, form.drawsOn);
    const auto plainSweeper = MakeSweeper(SweepKind::Plain);
    for (int g = 1; g <= generations; ++g) {
      const Census fastCensus = fastSweeper.Sweep(fastMap, fast, switches);
      const Census plainCensus = plainSweeper->Sweep(plainMap, plain, switches);
      ASSERT_EQ(fastCensus, plainCensus) << "census of generation " << g;
      ASSERT_EQ(fast.Seed(), plain.Seed()) << "generator after generation " << g;
      ASSERT_TRUE(fastMap == plainMap)
          << "raster after generation " << g << ": " << Describe(fastMap, plainMap);
    }
  }
}

constexpr int kBlock = ClassMap::kBlockCells;  // the fast sweep takes rows in blocks of this many

const MapCase kCases[] = {
    {"framed speckled", 37, 23, true, Terrain::Speckled, 3, 300},
    {"frameless speckled", 29, 31, false, Terrain::Speckled, 4, 300},
    {"framed blobs", 120, 80, true, Terrain::Blobs, 3, 300},
    {"frameless blobs", 97, 61, false, Terrain::Blobs, 2, 300},
    {"framed crowded", 64, 40, true, Terrain::Crowded, 2, 300},
    {"frameless crowded", 45, 33, false, Terrain::Crowded, 5, 300},
    {"wide and flat", 301, 3, false, Terrain::Speckled, 2, 300},
    {"wider than 64 blocks", 64 * kBlock + 108, 6, true, Terrain::Blobs, 2, 150},
    {"a block and seventeen", kBlock + 17, 20, false, Terrain::Crowded, 1, 300},
    {"two blocks and one", 2 * kBlock + 1, 9, true, Terrain::Crowded, 1, 300},
    {"one column", 1, 40, false, Terrain::Speckled, 2, 300},
    {"two columns", 2, 25, false, Terrain::Crowded, 1, 300},
    {"one row", 50, 1, false, Terrain::Speckled, 1, 20},
    {"two rows", 50, 2, false, Terrain::Speckled, 1, 20},
    {"three by three", 3, 3, false, Terrain::Speckled, 1, 300},
    {"single pixel", 1, 1, false, Terrain::Speckled, 0, 5},
    {"no columns", 0, 7, false, Terrain::Speckled, 0, 5},
};

class SweepDifferential : public ::testing::TestWithParam<MapCase> {};

TEST_P(SweepDifferential, MatchesTheReferenceForManySeedsAndSwitches) {
  const MapCase& c = GetParam();
  std::mt19937 rng(static_cast<std::uint32_t>(c.width * 7919 + c.height * 104729 + c.seaFrame));
  for (int trial = 0; trial < 4; ++trial) {
    const Raster map = MakeMap(c, rng);
    const std::uint32_t seed = rng();
    const Switches switches = AnySwitches(rng);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", seed " + std::to_string(seed));
    ExpectSameRun(map, seed, switches, c.generations);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, SweepDifferential, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MapCase>& test) {
                           std::string name = test.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST(SweepDifferential, EveryDoubleMoveSwitchOnAndOff) {
  std::mt19937 rng(42);
  const MapCase c{"blobs", 80, 60, true, Terrain::Blobs, 2, 150};
  const Raster map = MakeMap(c, rng);
  Switches all;
  all.doubleMove.fill(true);
  ExpectSameRun(map, 1u, all, c.generations);
  ExpectSameRun(map, 0xFFFFFFFFu, Switches{}, c.generations);
}

// Edits made between generations, reported through RasterChanged: pixels painted, another
// raster swept in turn, then one of another size.
TEST(SweepDifferential, FollowsRastersEditedOrSwappedWhenTold) {
  std::mt19937 rng(7);
  const MapCase c{"blobs", 90, 70, true, Terrain::Blobs, 2, 0};
  Raster fastA = MakeMap(c, rng), fastB = MakeMap(c, rng);
  Raster plainA = fastA, plainB = fastB;
  RandomSource fast(99), plain(99);
  const auto fastSweeper = MakeSweeper(SweepKind::Fast);
  const auto plainSweeper = MakeSweeper(SweepKind::Plain);
  const Switches switches = AnySwitches(rng);
  const auto step = [&](Raster& fastMap, Raster& plainMap, int g) {
    ASSERT_EQ(fastSweeper->Sweep(fastMap, fast, switches),
              plainSweeper->Sweep(plainMap, plain, switches))
        << "generation " << g;
    ASSERT_EQ(fast.Seed(), plain.Seed()) << "generation " << g;
    ASSERT_TRUE(fastMap == plainMap) << "generation " << g << ": " << Describe(fastMap, plainMap);
  };
  for (int g = 1; g <= 200; ++g) {
    if (g % 3 == 0) {
      // Every kind of pixel, the wanderer and sea included, so that the classes and the
      // blocked neighbours both go stale.
      for (int i = 0; i < 20; ++i) {
        const int x = rng() % c.width, y = rng() % c.height;
        const Rgb colour = AnyColour(rng);
        fastA.SetPixel(x, y, colour);
        plainA.SetPixel(x, y, colour);
      }
      fastSweeper->RasterChanged();
    }
    const bool swap = g > 100 && g % 2 == 0;
    if (g > 100) fastSweeper->RasterChanged();
    step(swap ? fastB : fastA, swap ? plainB : plainA, g);
    if (HasFatalFailure()) return;
  }
  Raster fastC = MakeMap({"speckled", 13, 11, false, Terrain::Speckled, 1, 0}, rng);
  Raster plainC = fastC;
  fastSweeper->RasterChanged();
  for (int g = 1; g <= 50 && !HasFatalFailure(); ++g) step(fastC, plainC, g);
}

// The fast sweep keeps its classes between generations and compares nothing: an edit it is
// not told of goes unseen, so the test above shows the call at work.
TEST(SweepDifferential, AnUntoldEditIsNotSeen) {
  Raster map(5, 3, kSea);
  map.SetPixel(2, 1, kFactions[0].colour);
  const auto sweeper = MakeSweeper(SweepKind::Fast);
  RandomSource random(1);
  sweeper->Sweep(map, random, Switches{});
  map.SetPixel(2, 1, kSea);
  EXPECT_EQ(sweeper->Sweep(map, random, Switches{})[0], 1);
  sweeper->RasterChanged();
  EXPECT_EQ(sweeper->Sweep(map, random, Switches{})[0], 0);
}

// A raster of another size without RasterChanged is the caller's fault: debug builds stop on
// it; other builds rebuild their classes rather than read beyond the raster.
TEST(SweepDifferentialDeathTest, AnotherSizeWithoutBeingToldIsCaught) {
  std::mt19937 rng(11);
  const Raster first = MakeMap({"blobs", 40, 30, true, Terrain::Blobs, 1, 0}, rng);
  const Raster second = MakeMap({"blobs", 70, 20, true, Terrain::Blobs, 1, 0}, rng);
  Raster fastMap = first;
  const auto sweeper = MakeSweeper(SweepKind::Fast);
  RandomSource random(5);
  sweeper->Sweep(fastMap, random, Switches{});

  fastMap = second;
  Census fastCensus{};
#if defined(NDEBUG)
  Raster plainMap = second;
  RandomSource plain = random;
#endif
#if GTEST_HAS_DEATH_TEST
  EXPECT_DEBUG_DEATH(fastCensus = sweeper->Sweep(fastMap, random, Switches{}), "RasterChanged");
#elif defined(NDEBUG)
  // No death tests where there are no child processes (WebAssembly): the release half alone.
  fastCensus = sweeper->Sweep(fastMap, random, Switches{});
#else
  GTEST_SKIP() << "a debug build stops here, and this platform has no death tests";
#endif
#if defined(NDEBUG)
  EXPECT_EQ(fastCensus, MakeSweeper(SweepKind::Plain)->Sweep(plainMap, plain, Switches{}));
  EXPECT_EQ(random.Seed(), plain.Seed());
  EXPECT_TRUE(fastMap == plainMap) << Describe(fastMap, plainMap);
#endif
}

}  // namespace
}  // namespace kestrava
