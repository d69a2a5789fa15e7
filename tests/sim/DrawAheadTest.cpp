// The seeds computed ahead and their centre bits against the generator stepped one draw at a
// time.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "DrawAhead.h"

namespace kestrava {
namespace {

bool DrawsCentre(std::uint32_t seed) { return DrawAhead::Draw(seed, 9) == DrawAhead::kCentre; }

// Every seed is the generator's after as many draws as its position says, and every centre
// bit a window reports is its seed's.
void ExpectFollowsTheGenerator(const DrawAhead& draws, std::uint32_t seedAtZero) {
  RandomSource random(seedAtZero);
  const std::uint32_t* const seeds = draws.Seeds();
  for (int p = 0; p < DrawAhead::kCapacity; ++p) {
    ASSERT_EQ(seeds[p], random.Seed()) << "position " << p;
    random.Random(9);
  }
  for (int p = 0; p < DrawAhead::kCapacity; ++p) {
    const std::uint64_t bits = draws.CentresFrom(p);
    for (int j = 0; j < DrawAhead::kCentresAhead; ++j) {
      const bool expected = p + j < DrawAhead::kCapacity && DrawsCentre(seeds[p + j]);
      ASSERT_EQ((bits >> j & 1u) != 0, expected) << "position " << p << " + " << j;
    }
  }
}

TEST(DrawAhead, SeedsAndCentreBitsFollowTheGeneratorThroughRefills) {
  auto draws = std::make_unique<DrawAhead>();
  draws->Reset(20261216u);
  ExpectFollowsTheGenerator(*draws, 20261216u);
  // Refills from word boundaries, just past them, just before them, and as late as the sweep
  // asks for one.
  for (const int consumed : {1, 63, 64, 65, 1000, DrawAhead::kRefillAt, DrawAhead::kRefillAt + 101,
                             DrawAhead::kCapacity - 1}) {
    const std::uint32_t seed = draws->Seeds()[consumed];
    const int at = draws->Refill(consumed);
    EXPECT_LT(at, 64) << "consumed " << consumed;
    EXPECT_EQ(draws->Seeds()[at], seed) << "consumed " << consumed;
    ExpectFollowsTheGenerator(*draws, draws->Seeds()[0]);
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

TEST(DrawAhead, CentreWordFormsAgreeAtTheRangesEdges) {
  // The first and last seeds that draw the centre, their neighbours, and the values where a
  // signed compare could go wrong, among random seeds.
  const std::uint32_t first = LeastSeedDrawing(DrawAhead::kCentre);
  const std::uint32_t last = LeastSeedDrawing(DrawAhead::kCentre + 1) - 1;
  ASSERT_TRUE(DrawsCentre(first) && DrawsCentre(last));
  ASSERT_FALSE(DrawsCentre(first - 1) || DrawsCentre(last + 1));
  const std::vector<std::uint32_t> edges = {first - 1,   first,       first + 1,   last - 1,
                                            last,        last + 1,    0,           1,
                                            0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x80000001u};
  std::mt19937 rng(13);
  for (int trial = 0; trial < 2000; ++trial) {
    std::uint32_t seeds[64];
    for (std::uint32_t& s : seeds) s = rng() % 3 == 0 ? edges[rng() % edges.size()] : rng();
    std::uint64_t expected = 0;
    for (int j = 0; j < 64; ++j) expected |= std::uint64_t{DrawsCentre(seeds[j])} << j;
    ASSERT_EQ(DrawAhead::CentreWordScalar(seeds), expected) << "trial " << trial;
#if defined(__SSE2__)
    ASSERT_EQ(DrawAhead::CentreWordSse2(seeds), expected) << "trial " << trial;
#endif
#if KESTRAVA_CENTRES_AVX2
    if (__builtin_cpu_supports("avx2")) {
      ASSERT_EQ(DrawAhead::CentreWordAvx2(seeds), expected) << "trial " << trial;
    }
#endif
  }
}

}  // namespace
}  // namespace kestrava
