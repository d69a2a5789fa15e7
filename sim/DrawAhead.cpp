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
  FillFrom(kept);
  return 0;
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
}

}  // namespace kestrava
