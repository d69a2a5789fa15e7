#pragma once

#include <cstdint>

#include "Random.h"

namespace kestrava {

// The generator's seeds computed ahead of use. The chain of seeds does not depend on what the
// draws decide, so it is filled in independent lanes (the seed k steps on is a fixed affine
// map of the seed now) instead of one multiply waiting for the last. Random(n) needs only the
// seed, so each draw is made from its seed with the n it needs; the direction draw Random(9)
// is made ahead too.
//
// Positions count draws: Seeds()[0] is the seed after the last draw consumed, Seeds()[k]
// the seed after k more draws.
//
// Most spreads in a settled map are made by a pixel ringed by its own faction: draws of the
// centre fail, and the first other direction starts a contest that changes nothing. How many
// draws such a spread takes from each position is also kept ahead, so a run of them costs
// one load per spread instead of a walk over the draws.
class DrawAhead {
 public:
  static constexpr int kCapacity = 8192;
  static constexpr int kAttemptLimit = 50;
  static constexpr std::uint8_t kCentre = 4;  // Random(9) of the keypad's 5
  // Draws one sweep block may take: sixteen pixels of two spread steps, fifty attempts and
  // a contest each.
  static constexpr int kMostPerBlock = 16 * 2 * (kAttemptLimit + 2);
  // Draws looked at beyond a position to know its ringed spread.
  static constexpr int kRingedLookahead = kAttemptLimit + 2;
  static constexpr int kRefillAt = kCapacity - 1 - kRingedLookahead - kMostPerBlock;

  void Reset(std::uint32_t seed);

  const std::uint32_t* Seeds() const { return seeds_; }
  const std::uint8_t* Directions() const { return directions_; }  // Random(9) of each seed
  // Draws taken by a ringed spread after each position: 50 when all fifty attempts hit
  // the centre, else the centre draws, the direction and the contest's two. So a value of
  // 50 may also mean 47 centre draws; a caller that needs the direction checks for it.
  const std::uint8_t* RingedSpread() const { return ringed_; }

  // Keeps the draws from position `consumed` on, moved to the front, and computes the rest.
  // Returns the new position of `consumed`, 0.
  int Refill(int consumed);

  static std::uint32_t Draw(std::uint32_t seed, std::uint32_t n) {
    return static_cast<std::uint32_t>((std::uint64_t{seed} * n) >> 32);
  }

 private:
  void FillFrom(int known);

  std::uint32_t seeds_[kCapacity];
  std::uint8_t directions_[kCapacity];
  std::uint8_t ringed_[kCapacity];
};

}  // namespace kestrava
