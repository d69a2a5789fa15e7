// The seeds computed ahead, their ways and centre bits against the generator stepped one draw
// at a time.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "DrawAhead.h"
#include "DrawThread.h"

namespace kestrava {
namespace {

bool DrawsCentre(std::uint32_t seed) {
  return DrawAhead::Draw(seed, 9) == static_cast<std::uint32_t>(kCentre);
}

// The way byte of a direction, written out: bit k for the k-th neighbour in reading order
// from the bottom row (keypad 1 2 3 4 6 7 8 9), none for the centre.
std::uint8_t WayOfDirection(std::uint32_t d) {
  static constexpr std::uint8_t kWays[9] = {0x01, 0x02, 0x04, 0x08, 0x00, 0x10, 0x20, 0x40, 0x80};
  return kWays[d];
}

// Every seed is the generator's after as many draws as its position says, every way byte is
// the direction of the draw that led to its seed, every contest draw that draw's Random(360),
// and every centre bit a window reports is its seed's.
void ExpectFollowsTheGenerator(const DrawAhead& draws, std::uint32_t seedAtZero) {
  RandomSource random(seedAtZero);
  std::vector<std::uint32_t> seeds;
  for (int p = 0; p < DrawAhead::kCapacity; ++p, random.Random(9)) seeds.push_back(random.Seed());
  for (int p = 0; p < DrawAhead::kCapacity; ++p) {
    ASSERT_EQ(draws.SeedAt(p), seeds[p]) << "position " << p;
    ASSERT_EQ(draws.Ways()[p], WayOfDirection(DrawAhead::Draw(seeds[p], 9))) << "position " << p;
    ASSERT_EQ(draws.Contests()[p], DrawAhead::Draw(seeds[p], 360)) << "position " << p;
  }
  for (int p = DrawAhead::kCapacity; p < DrawAhead::kCapacity + DrawAhead::kWaysSlack; ++p) {
    ASSERT_EQ(draws.Ways()[p], 0) << "slack " << p;
  }
  for (int p = 0; p < DrawAhead::kCapacity; ++p) {
    const std::uint64_t bits = draws.CentresFrom(p);
    for (int j = 0; j < DrawAhead::kCentresAhead; ++j) {
      const bool expected = p + j < DrawAhead::kCapacity && DrawsCentre(seeds[p + j]);
      ASSERT_EQ((bits >> j & 1u) != 0, expected) << "position " << p << " + " << j;
    }
  }
}

// In the widest form this processor runs, in AVX2 at most, and in the form every x86-64
// processor runs; in WebAssembly, its SIMD form twice and the scalar one.
TEST(DrawAhead, SeedsWaysContestDrawsAndCentreBitsFollowTheGeneratorThroughRefills) {
  using enum DrawAhead::Vectors;
  for (const DrawAhead::Vectors vectors : {Widest, UpToAvx2, Baseline}) {
    SCOPED_TRACE(vectors == Widest ? "widest vectors" : vectors == UpToAvx2 ? "AVX2" : "baseline");
    auto draws = std::make_unique<DrawAhead>(vectors);
    draws->Reset(20261216u);
    ExpectFollowsTheGenerator(*draws, 20261216u);
    // Refills from word boundaries, just past them, just before them, and as late as the sweep
    // asks for one.
    for (const int consumed : {1, 63, 64, 65, 1000, DrawAhead::kRefillAt,
                               DrawAhead::kRefillAt + 101, DrawAhead::kCapacity - 1}) {
      const std::uint32_t seed = draws->SeedAt(consumed);
      const int at = draws->Refill(consumed);
      EXPECT_LT(at, 64) << "consumed " << consumed;
      EXPECT_EQ(draws->SeedAt(at), seed) << "consumed " << consumed;
      ExpectFollowsTheGenerator(*draws, draws->SeedAt(0));
    }
  }
}

// Both sources of draws, walked through more buffers than the thread keeps, as a sweep walks
// them: each hand-over lands on the same draw, each buffer is the generator's, and a sweep
// that starts with the seed the last one stopped at goes on from there, while another seed
// starts the stream again.
TEST(DrawSources, HandOverAtTheSameDrawAndStartFromTheSeedGiven) {
  using Vectors = DrawAhead::Vectors;
  struct Form {
    const char* name;
    bool ownThread;
    Vectors vectors;  // the baseline form's plain stores are the ones ThreadSanitizer sees
  };
  for (const Form form :
       {Form{"sweep's thread", false, Vectors::Widest}, Form{"own thread", true, Vectors::Widest},
        Form{"own thread, baseline form", true, Vectors::Baseline}}) {
    SCOPED_TRACE(form.name);
    std::unique_ptr<DrawSource> source;
    if (form.ownThread)
      source = std::make_unique<DrawThread>(form.vectors);
    else
      source = std::make_unique<DrawsHere>(form.vectors);
    std::mt19937 rng(5);
    RandomSource random(77u);  // stepped one draw at a time to where the walk has got
    int at = -1;
    const DrawAhead* draws = &source->Start(random.Seed(), at);
    ASSERT_GE(at, 0);
    for (int step = 1; step <= 3 * DrawThread::kBuffers; ++step) {
      // A block starts below kRefillAt and takes fewer than kMostPerBlock draws.
      const int to = DrawAhead::kRefillAt +
                     static_cast<int>(rng() % (DrawAhead::kCapacity - 1 - DrawAhead::kRefillAt));
      for (; at < to; ++at) random.Random(9);
      draws = &source->Next(at);
      ASSERT_EQ(draws->SeedAt(at), random.Seed()) << "hand-over " << step;
      if (step % 4 == 0) ExpectFollowsTheGenerator(*draws, draws->SeedAt(0));
      if (step % 3 == 0) {
        // A sweep ends and the next begins with the seed it left.
        for (int k = 0; k < 500; ++k, ++at) random.Random(9);
        source->Pause(at);
        draws = &source->Start(random.Seed(), at);
        ASSERT_EQ(draws->SeedAt(at), random.Seed()) << "restart after hand-over " << step;
      }
      if (step == 2 * DrawThread::kBuffers) {
        source->Pause(at);
        random.SetSeed(0xDEADBEEFu);
        draws = &source->Start(random.Seed(), at);
        ASSERT_EQ(draws->SeedAt(at), 0xDEADBEEFu);
        ExpectFollowsTheGenerator(*draws, draws->SeedAt(0));
      }
      if (HasFatalFailure()) return;
    }
  }
}

// The least seed whose Random(9) is at least `value`, by bisection.
std::uint32_t LeastSeedDrawing(std::uint32_t value) {
  std::uint64_t low = 0, high = 0xFFFFFFFFull;
  while (low < high) {
    const std::uint64_t mid = (low + high) / 2;
    if (DrawAhead::Draw(static_cast<std::uint32_t>(mid), 9) >= value)
      high = mid;
    else
      low = mid + 1;
  }
  return static_cast<std::uint32_t>(low);
}

// Seeds that sit on the edges between directions and where signed arithmetic could go wrong,
// mixed with random ones.
std::vector<std::uint32_t> EdgeSeeds() {
  std::vector<std::uint32_t> edges = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu};
  for (std::uint32_t d = 1; d < 9; ++d) {
    const std::uint32_t first = LeastSeedDrawing(d);
    edges.insert(edges.end(), {first - 1, first, first + 1});
  }
  return edges;
}

TEST(DrawAhead, WayAndCentreFormsAgreeAtTheDirectionsEdges) {
  const std::vector<std::uint32_t> edges = EdgeSeeds();
  for (std::uint32_t d = 1; d < 9; ++d) {
    ASSERT_EQ(DrawAhead::Draw(LeastSeedDrawing(d), 9), d);
    ASSERT_EQ(DrawAhead::Draw(LeastSeedDrawing(d) - 1, 9), d - 1);
  }
  std::mt19937 rng(13);
  for (int trial = 0; trial < 2000; ++trial) {
    std::uint32_t seeds[64];
    for (std::uint32_t& s : seeds) s = rng() % 3 == 0 ? edges[rng() % edges.size()] : rng();
    std::uint8_t expected[64];
    std::uint64_t centres = 0;
    for (int j = 0; j < 64; ++j) {
      expected[j] = WayOfDirection(DrawAhead::Draw(seeds[j], 9));
      centres |= std::uint64_t{DrawsCentre(seeds[j])} << j;
    }
    std::uint8_t ways[64];
    DrawAhead::WaysScalar(seeds, ways);
    DrawAhead::WaysScalar(seeds + 32, ways + 32);
    ASSERT_EQ(std::vector(ways, ways + 64), std::vector(expected, expected + 64))
        << "trial " << trial;
#if KESTRAVA_AVX2
    if (__builtin_cpu_supports("avx2")) {
      std::uint8_t vector[64];
      DrawAhead::WaysAvx2(seeds, vector);
      DrawAhead::WaysAvx2(seeds + 32, vector + 32);
      ASSERT_EQ(std::vector(vector, vector + 64), std::vector(expected, expected + 64))
          << "trial " << trial;
    }
#endif
#if defined(__wasm_simd128__)
    std::uint8_t vector[64];
    DrawAhead::WaysWasm(seeds, vector);
    DrawAhead::WaysWasm(seeds + 32, vector + 32);
    ASSERT_EQ(std::vector(vector, vector + 64), std::vector(expected, expected + 64))
        << "trial " << trial;
#endif
    ASSERT_EQ(DrawAhead::CentreWordScalar(expected), centres) << "trial " << trial;
#if defined(__SSE2__)
    ASSERT_EQ(DrawAhead::CentreWordSse2(expected), centres) << "trial " << trial;
#endif
  }
}

// Every open set against every run of sixteen ways, each form against the rule itself.
TEST(DrawAhead, MissesMarkTheAttemptsThatFindNoOpenNeighbour) {
  std::mt19937 rng(29);
  for (int trial = 0; trial < 200; ++trial) {
    std::uint8_t ways[16];
    for (std::uint8_t& w : ways) w = WayOfDirection(rng() % 9);
    for (unsigned open = 0; open < 256; ++open) {
      unsigned expected = 0;
      for (int j = 0; j < 16; ++j) expected |= unsigned{(ways[j] & open) == 0} << j;
      ASSERT_EQ(DrawAhead::MissesScalar(ways, open), expected) << "open " << open;
#if defined(__SSE2__)
      ASSERT_EQ(DrawAhead::MissesSse2(ways, open), expected) << "open " << open;
#endif
    }
  }
}

}  // namespace
}  // namespace kestrava
