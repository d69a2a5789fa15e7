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
  int i = known;
  for (; i < kLanes; ++i) {
    seeds_[i] = seeds_[i - 1] * RandomSource::kMultiplier + RandomSource::kIncrement;
  }
  for (; i < kCapacity; ++i) {
    seeds_[i] = seeds_[i - kLanes] * kLaneStride.multiplier + kLaneStride.increment;
  }
  // Ways from the group of 32 that holds the first seed not known (the group is done whole:
  // its known ways come out the same), centre bits from the word that holds it.
  int j = known & ~31;
#if KESTRAVA_AVX2
  if (__builtin_cpu_supports("avx2")) {
    for (; j < kCapacity; j += 32) WaysAvx2(seeds_ + j, ways_ + j);
  }
#endif
  for (; j < kCapacity; j += 32) WaysScalar(seeds_ + j, ways_ + j);
  for (int word = known / 64; word < kCapacity / 64; ++word) {
    centres_[word] = CentreWord(ways_ + 64 * word);
  }
}

}  // namespace kestrava
