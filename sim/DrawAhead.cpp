#include "DrawAhead.h"

#include <cstring>

namespace kestrava {
namespace {

constexpr int kLanes = 64;  // enough lanes in flight to hide the multiply's latency

struct Affine {
  std::uint32_t multiplier;
  std::uint32_t increment;
};

// The map seed -> seed after `steps` draws.
constexpr Affine StepsOf(int steps) {
  Affine a{1, 0};
  for (int i = 0; i < steps; ++i) {
    a = {a.multiplier * RandomSource::kMultiplier,
         a.increment * RandomSource::kMultiplier + RandomSource::kIncrement};
  }
  return a;
}

constexpr Affine kLaneStride = StepsOf(kLanes);

}  // namespace

void DrawAhead::Reset(std::uint32_t seed) {
  seeds_[0] = seed;
  FillFrom(1);
}

int DrawAhead::Refill(int consumed) {
  const int kept = kCapacity - consumed;
  std::memmove(seeds_, seeds_ + consumed, sizeof(std::uint32_t) * kept);
  std::memmove(directions_, directions_ + consumed, kept);
  std::memmove(ringed_, ringed_ + consumed, kept);
  FillFrom(kept);
  return 0;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The lanes' multiply is one instruction with AVX2; without it, a chain of shifts.
__attribute__((target_clones("avx2", "default")))
#endif
void DrawAhead::FillFrom(int known) {
  int i = known;
  for (; i < kLanes; ++i) {
    seeds_[i] = seeds_[i - 1] * RandomSource::kMultiplier + RandomSource::kIncrement;
  }
  for (; i < kCapacity; ++i) {
    seeds_[i] = seeds_[i - kLanes] * kLaneStride.multiplier + kLaneStride.increment;
  }
  for (i = known; i < kCapacity; ++i) {
    // Random(9) as the high half of 8s + s, kept in 32-bit lanes.
    const std::uint32_t s = seeds_[i];
    const std::uint32_t low = (s << 3) + s;
    directions_[i] = static_cast<std::uint8_t>((s >> 29) + (low < s));
  }
  // Positions whose ringed spread reached past the old end are done again. Three centre
  // draws in a row are rare (one position in 729): a block of positions is counted out one
  // by one only when it holds such a run.
  constexpr int kBlock = 64;
  const int to = kCapacity - kRingedLookahead;
  for (int block = known > kRingedLookahead ? known - kRingedLookahead : 0; block < to;
       block += kBlock) {
    const int end = block + kBlock < to ? block + kBlock : to;
    std::uint8_t longRuns = 0;
    for (i = block; i < end; ++i) {
      const std::uint8_t one = directions_[i + 1] == kCentre;
      const std::uint8_t two = one & (directions_[i + 2] == kCentre);
      longRuns |= two & (directions_[i + 3] == kCentre);
      ringed_[i] = static_cast<std::uint8_t>(3 + one + two);
    }
    if (longRuns == 0) continue;
    for (i = block; i < end; ++i) {
      if (ringed_[i] < 5) continue;
      int failures = 2;
      while (failures < kAttemptLimit && directions_[i + 1 + failures] == kCentre) ++failures;
      ringed_[i] =
          static_cast<std::uint8_t>(failures == kAttemptLimit ? kAttemptLimit : failures + 3);
    }
  }
}

}  // namespace kestrava
