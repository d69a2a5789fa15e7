#pragma once

#include <cstdint>

#include "Random.h"

namespace kestrava {

// The generator's seeds computed ahead of use. The chain of seeds does not depend on what the
// draws decide, so it is filled in independent lanes (the seed k steps on is a fixed affine
// map of the seed now) instead of one multiply waiting for the last. Random(n) needs only the
// seed, so each draw is made from its seed with the n it needs.
//
// Positions count draws: Seeds()[0] is the seed after the last draw consumed, Seeds()[k]
// the seed after k more draws.
class DrawAhead {
 public:
  static constexpr int kCapacity = 16384;
  static constexpr int kAttemptLimit = 50;
  static constexpr std::uint32_t kCentre = 4;  // Random(9) of the keypad's 5
  // Pixels the sweep takes in one block, between looks at the draws left.
  static constexpr int kBlockPixels = 32;
  // Draws one sweep block may take, with a few read beyond: its pixels' two spread steps,
  // fifty attempts and a contest each.
  static constexpr int kMostPerBlock = kBlockPixels * 2 * (kAttemptLimit + 2) + 8;
  static constexpr int kRefillAt = kCapacity - 1 - kMostPerBlock;

  void Reset(std::uint32_t seed);

  const std::uint32_t* Seeds() const { return seeds_; }

  // Keeps the seeds from position `consumed` on, moved to the front, and computes the rest.
  // Returns the new position of `consumed`, 0.
  int Refill(int consumed);

  static std::uint32_t Draw(std::uint32_t seed, std::uint32_t n) {
    return static_cast<std::uint32_t>((std::uint64_t{seed} * n) >> 32);
  }
  // Random(9) from this seed names the centre: the seeds from ceil(4 * 2^32 / 9) on, up to
  // ceil(5 * 2^32 / 9), a test without the multiply.
  static bool IsCentre(std::uint32_t seed) { return seed - kCentreFrom < kCentreSeeds; }

 private:
  static constexpr std::uint32_t kCentreFrom = static_cast<std::uint32_t>(((4ull << 32) + 8) / 9);
  static constexpr std::uint32_t kCentreSeeds =
      static_cast<std::uint32_t>(((5ull << 32) + 8) / 9) - kCentreFrom;
  static_assert(((std::uint64_t{kCentreFrom} * 9) >> 32) == kCentre);
  static_assert(((std::uint64_t{kCentreFrom - 1} * 9) >> 32) == kCentre - 1);
  static_assert(((std::uint64_t{kCentreFrom + kCentreSeeds - 1} * 9) >> 32) == kCentre);
  static_assert(((std::uint64_t{kCentreFrom + kCentreSeeds} * 9) >> 32) == kCentre + 1);

  void FillFrom(int known);

  std::uint32_t seeds_[kCapacity];
};

}  // namespace kestrava
