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
  // Whole words of centre bits move with their seeds.
  const int from = consumed & ~63;
  const int kept = kCapacity - from;
  std::memmove(seeds_, seeds_ + from, sizeof(std::uint32_t) * kept);
  std::memmove(centres_, centres_ + from / 64, sizeof(std::uint64_t) * (kept / 64));
  std::memmove(ways_, ways_ + from, kept);
  FillFrom(kept);
  return consumed - from;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
// The lanes' multiply is one instruction with AVX2; without it, a chain of shifts. The clones are
// picked at load time through ifunc, which only ELF has.
__attribute__((target_clones("avx2", "default")))
#endif
void DrawAhead::FillFrom(int known) {
  if (known >= kCapacity) return;  // a refill that kept everything
#if KESTRAVA_AVX2
  const bool avx2 = __builtin_cpu_supports("avx2");
#endif
  // The ways of a group of 32 seeds and, at a word's end, its centre bits.
  const auto ways = [&](int j) {
#if KESTRAVA_AVX2
    if (avx2) {
      WaysAvx2(seeds_ + j, ways_ + j);
    } else
#endif
    {
      WaysScalar(seeds_ + j, ways_ + j);
    }
    if (j % 64 == 32) centres_[j / 64] = CentreWord(ways_ + j - 32);
  };
  // The word of 64 positions that holds the first seed not known, from that seed on; its
  // ways from the group of 32 that holds it (done whole: the known ways come out the same).
  const int first = known & ~63;
  for (int i = known; i < first + 64; ++i) {
    seeds_[i] = i < kLanes ? seeds_[i - 1] * RandomSource::kMultiplier + RandomSource::kIncrement
                           : seeds_[i - kLanes] * kLaneStride.multiplier + kLaneStride.increment;
  }
  if ((known & 63) < 32) ways(first);
  ways(first + 32);
  // Then a word at a time, its ways and centre bits made while its seeds are still in the
  // nearest cache: the whole array of seeds is larger than it.
  for (int word = first + 64; word < kCapacity; word += 64) {
    std::uint32_t* const seeds = seeds_ + word;
    for (int k = 0; k < 64; ++k) {
      seeds[k] = seeds[k - kLanes] * kLaneStride.multiplier + kLaneStride.increment;
    }
    ways(word);
    ways(word + 32);
  }
}

}  // namespace kestrava
