#include "PlainSweep.h"

#include "Legend.h"

namespace kestrava {
namespace {

constexpr int kAttemptLimit = 50;
constexpr std::uint32_t kContestRange = 360;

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

// The cell named by keypad direction d (7 8 9 above, 4 5 6 level, 1 2 3 below), or null
// when it lies outside the raster, which blocks like sea.
std::uint8_t* ReadNeighbour(const Cursor& c, int d) {
  const int column = c.x + (d - 1) % 3 - 1;
  if (column < 0 || column >= c.width) return nullptr;
  std::uint8_t* row = d <= 3 ? c.below : d <= 6 ? c.row : c.above;
  return row + 3 * column;
}

std::uint32_t PackedAt(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]};
}

void Write(std::uint8_t* p, Rgb c) {
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

void SpreadFrom(const Cursor& c, Rgb source, RandomSource& random, bool favour) {
  std::uint8_t* target = nullptr;
  std::uint32_t held = 0;
  for (int failures = 0; failures < kAttemptLimit; ++failures) {
    const int d = static_cast<int>(random.Random(9)) + 1;
    if (d == 5) continue;
    std::uint8_t* cell = ReadNeighbour(c, d);
    if (cell == nullptr) continue;
    held = PackedAt(cell);
    if (held != Packed(kSea) && held != Packed(kMountain) && held != Packed(kWanderer)) {
      target = cell;
      break;
    }
  }
  if (target == nullptr) return;

  if (source == kWanderer) {
    Write(c.row + 3 * c.x, favour ? kCapital.colour : Unpacked(held));
    Write(target, kWanderer);
  } else if (held == Packed(kOpenLand) || held == Packed(kRoute)) {
    Write(target, source);
  } else {
    const std::uint32_t a = random.Random(kContestRange);
    const std::uint32_t b = random.Random(kContestRange);
    if (held != Packed(source) && b <= a) Write(target, source);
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
      if (PixelIs(c, kWanderer)) SpreadFrom(c, kWanderer, random, switches.favour);
    }
  }
  return census;
}

}  // namespace kestrava
