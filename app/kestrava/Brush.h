#pragma once

#include <array>
#include <span>
#include <string_view>

#include "Colour.h"
#include "Legend.h"

namespace kestrava {

// What a brush lays down: one colour of the legend.
struct Brush {
  // UTF-8: a faction's caption, or a ground's name in English for the window to translate.
  std::string_view label;
  Rgb colour;
  bool onePixel;  // the wanderer: one pixel where the stroke begins, whatever the size
};

inline constexpr int kBrushCount = kFactionCount + 5;

// The twenty factions in their order, then the grounds a player draws with.
constexpr std::array<Brush, kBrushCount> MakeBrushes() {
  std::array<Brush, kBrushCount> brushes{};
  int i = 0;
  for (const Faction& f : kFactions) brushes[i++] = {f.caption, f.colour, false};
  brushes[i++] = {"Land", kOpenLand, false};
  brushes[i++] = {"Sea", kSea, false};
  brushes[i++] = {"Mountain", kMountain, false};
  brushes[i++] = {"Route", kRoute, false};
  brushes[i++] = {"Wanderer", kWanderer, true};
  return brushes;
}

inline constexpr std::array<Brush, kBrushCount> kBrushes = MakeBrushes();

// The brush of faction `number` (1-20).
constexpr const Brush& FactionBrush(int number) { return kBrushes[number - 1]; }

// Brush sizes in pixels, smallest first; `[` and `]` step through them.
inline constexpr std::array<int, 4> kBrushSizes{1, 3, 7, 15};

// The next size up (step +1) or down (step -1), held at the ends.
int SteppedBrushSize(int size, int step);

// One pixel of a brush's footprint, relative to its centre.
struct Offset {
  int dx;
  int dy;
};

// The footprint of a round brush `size` pixels across (an odd size): the pixels whose centres
// lie within the disc of that diameter around the centre pixel's, (2dx)² + (2dy)² <= size².
// Sizes 1 and 3 are a pixel and a full 3 x 3 square.
std::span<const Offset> Footprint(int size);

// The part of Footprint(size) that a step of (dx, dy), each -1, 0 or 1, brings under the brush:
// the offsets o with o + (dx, dy) outside the footprint. A brush moved by one step covers
// nothing new but these.
std::span<const Offset> LeadingEdge(int size, int dx, int dy);

}  // namespace kestrava
