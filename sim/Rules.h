#pragma once

#include <cstdint>

namespace kestrava {

// The numbers of the spreading rule, for both sweeps and the draws made ahead. A faction pixel
// (or the wanderer) spreads by attempts: each draws a direction, and fails on the pixel itself or
// on a neighbour that blocks; the first that does not fail chooses the target. A contested
// target costs two more draws, the attacker's and then the defender's.

// Attempts a spread makes before it gives up, each one draw.
inline constexpr int kAttemptLimit = 50;

// Each side of a contest draws Random(kContestRange); the attacker takes the cell when its draw
// is not below the defender's.
inline constexpr std::uint32_t kContestRange = 360;
inline constexpr int kContestDraws = 2;

// An attempt's direction is Random(kDirections), a cell of the keypad counted from 0:
//   6 7 8   (keypad 7 8 9)   the row above
//   3 4 5   (keypad 4 5 6)   the pixel's own row; 4 is the pixel itself
//   0 1 2   (keypad 1 2 3)   the row below
inline constexpr int kDirections = 9;
inline constexpr int kCentre = 4;  // the keypad's 5: an attempt that always fails

constexpr int ColumnOffset(int d) { return d % 3 - 1; }
constexpr int RowOffset(int d) { return d < 3 ? 1 : d < 6 ? 0 : -1; }

// The eight neighbours numbered 0-7: the directions in order, the centre left out. A neighbour
// has this bit in every byte of eight (the class map's blocked bytes, the draws' ways) and this
// index in every table of eight (where the neighbours lie, what a write to one moves).
inline constexpr int kNeighbours = 8;
constexpr int NeighbourBit(int d) { return d < kCentre ? d : d - 1; }

constexpr bool NumberingHolds() {
  if (ColumnOffset(kCentre) != 0 || RowOffset(kCentre) != 0) return false;
  for (int d = 0; d < kDirections; ++d) {
    if (d == kCentre) continue;
    if (NeighbourBit(d) < 0 || NeighbourBit(d) >= kNeighbours) return false;
    if (ColumnOffset(d) == 0 && RowOffset(d) == 0) return false;
    // Reading order from the bottom row: the bit grows with the direction.
    if (d > 0 && d - 1 != kCentre && NeighbourBit(d - 1) != NeighbourBit(d) - 1) return false;
  }
  return NeighbourBit(kDirections - 1) == kNeighbours - 1 && RowOffset(0) == 1 &&
         RowOffset(kDirections - 1) == -1;
}
static_assert(NumberingHolds());

// Random(n) is the high half of seed * n, so a seed's Random(kDirections) is its
// Random(kContestRange) divided by kContestsPerDirection, exactly, as long as the range is a
// whole number of directions: the draws made ahead keep the contest draw and take the direction
// from it.
inline constexpr std::uint32_t kContestsPerDirection = kContestRange / kDirections;
static_assert(kContestsPerDirection * kDirections == kContestRange);

}  // namespace kestrava
