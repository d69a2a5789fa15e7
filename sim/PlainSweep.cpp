/*
 * Visits the pixels row by row and lets factions and wanderers act on the raster in place, so a
 * pixel written to the right or below is met again in the same sweep. Each visit tests the cell's
 * colour, counts it if a faction holds it, then picks a neighbour at random and writes the
 * outcome. The order of the random draws is part of the result: one draw more or less changes
 * everything after it.
 */
#include "PlainSweep.h"

#include "Legend.h"
#include "Rules.h"

namespace kestrava {
namespace {

// The pixel being visited, and its rows above and below.
struct Cursor {
  std::uint8_t* above;
  std::uint8_t* row;
  std::uint8_t* below;
  int x;
  int width;
};

bool PixelIs(const Cursor& c, Rgb colour) {
  const std::uint8_t* p = c.row + 3 * c.x;
  return p[0] == colour.b && p[1] == colour.g && p[2] == colour.r;
}

// The cell in direction d (Rules.h), or null when it lies outside the raster, which blocks
// like sea.
std::uint8_t* ReadNeighbour(const Cursor& c, int d) {
  // Only the column needs a check, because the sweep leaves out the first and last rows.
  const int column = c.x + ColumnOffset(d);
  if (column < 0 || column >= c.width) return nullptr;
  std::uint8_t* row = RowOffset(d) > 0 ? c.below : RowOffset(d) == 0 ? c.row : c.above;
  return row + 3 * column;
}

Rgb ColourAt(const std::uint8_t* p) { return Rgb{p[2], p[1], p[0]}; }

void Write(std::uint8_t* p, Rgb c) {
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

void SpreadFrom(const Cursor& c, Rgb source, RandomSource& random, bool favour) {
  std::uint8_t* target = nullptr;
  Rgb held;
  // The centre, a cell outside and a blocked cell each use up an attempt as well as a draw.
  for (int failures = 0; failures < kAttemptLimit; ++failures) {
    const int d = static_cast<int>(random.Random(kDirections));
    if (d == kCentre) continue;
    std::uint8_t* cell = ReadNeighbour(c, d);
    if (cell == nullptr) continue;
    held = ColourAt(cell);
    if (!BlocksSpreads(held)) {
      target = cell;
      break;
    }
  }
  if (target == nullptr) return;

  if (source == kWanderer) {
    // The wanderer swaps places with the ground it enters, or leaves the capital's colour behind
    // under favour.
    Write(c.row + 3 * c.x, favour ? kCapital.colour : held);
    Write(target, kWanderer);
  } else if (IsFreeLand(held)) {
    Write(target, source);
  } else {
    // Both numbers are drawn even when the colours match, to keep the sequence. Ties go to the
    // attacker: with a range of 10, 55 of 100 pairs win.
    const std::uint32_t a = random.Random(kContestRange);
    const std::uint32_t b = random.Random(kContestRange);
    if (Packed(held) != Packed(source) && b <= a) Write(target, source);
  }
}

}  // namespace

Census PlainSweeper::Sweep(Raster& map, RandomSource& random, const Switches& switches) {
  Census census{};
  const int height = map.Height();
  const int width = map.Width();
  for (int y = 1; y <= height - 2; ++y) {
    Cursor c{map.Row(y - 1), map.Row(y), map.Row(y + 1), 0, width};
    for (c.x = 0; c.x < width; ++c.x) {
      if (PixelIs(c, kSea) || PixelIs(c, kMountain) || PixelIs(c, kSkip)) continue;
      for (const Faction& f : kFactions) {
        if (!PixelIs(c, f.colour)) continue;
        ++census[f.number - 1];
        SpreadFrom(c, f.colour, random, switches.favour);
        if (switches.doubleMove[f.number - 1]) SpreadFrom(c, f.colour, random, switches.favour);
      }
      // Tested after the factions, so capital colour a wanderer leaves here is not counted or
      // spread in this visit.
      if (PixelIs(c, kWanderer)) SpreadFrom(c, kWanderer, random, switches.favour);
    }
  }
  return census;
}

}  // namespace kestrava
