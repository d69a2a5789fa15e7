#pragma once

#include <cstdint>

namespace kestrava {

// The game's only source of chance: a 32-bit linear congruential generator. The exact
// sequence matters, because a run is reproduced from its seed alone.
class RandomSource {
 public:
  static constexpr std::uint32_t kMultiplier = 134775813u;
  static constexpr std::uint32_t kIncrement = 1u;

  explicit RandomSource(std::uint32_t seed = 0) : seed_(seed) {}

  // A uniform integer 0 ... n - 1: the upper half of the 64-bit product of the new seed and n.
  std::uint32_t Random(std::uint32_t n) {
    seed_ = seed_ * kMultiplier + kIncrement;
    return static_cast<std::uint32_t>((std::uint64_t{seed_} * n) >> 32);
  }

  std::uint32_t Seed() const { return seed_; }
  void SetSeed(std::uint32_t seed) { seed_ = seed; }

  // The low 32 bits of the high-resolution clock, as the window seeds itself at start-up.
  static std::uint32_t ClockSeed();

 private:
  std::uint32_t seed_;
};

}  // namespace kestrava
