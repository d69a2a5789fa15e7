/*
 * Pins the generator's draws and end seeds to known values, and checks over many draws that each
 * stays below its range.
 */
#include <gtest/gtest.h>

#include "Random.h"

namespace kestrava {
namespace {

struct PinnedRun {
  std::uint32_t seed;
  std::vector<std::uint32_t> ranges;
  std::vector<std::uint32_t> draws;
  std::uint32_t finalSeed;
};

// Worked out by hand from seed' = seed * 134775813 + 1 and draw = (seed' * n) >> 32.
TEST(RandomSource, ReproducesPinnedSequences) {
  // In the last run the range 1 draws 0 yet still moves the seed on, and the range 4294967295
  // gives the new seed less one: 567969323 yields 567969322.
  const PinnedRun runs[] = {
      {0, {9}, {0}, 1},
      {12345, {9, 9, 360, 360, 100}, {3, 2, 28, 199, 63}, 2721613530u},
      {0xFFFFFFFFu, {9, 360, 1, 4294967295u}, {8, 72, 0, 567969322u}, 567969323u},
  };
  for (const PinnedRun& run : runs) {
    RandomSource random(run.seed);
    std::vector<std::uint32_t> got;
    for (std::uint32_t n : run.ranges) got.push_back(random.Random(n));
    EXPECT_EQ(got, run.draws) << "seed " << run.seed;
    EXPECT_EQ(random.Seed(), run.finalSeed) << "seed " << run.seed;
  }
}

// As seed' is below 2^32, the high half of seed' * n stays below n.
TEST(RandomSource, DrawsStayBelowTheRange) {
  RandomSource random(7);
  for (int i = 0; i < 10000; ++i) {
    ASSERT_LT(random.Random(9), 9u);
    ASSERT_LT(random.Random(360), 360u);
  }
}

}  // namespace
}  // namespace kestrava
