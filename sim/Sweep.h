#pragma once

#include <array>
#include <cstdint>

#include "Legend.h"
#include "Random.h"
#include "Raster.h"

namespace kestrava {

// The player's switches, read once per generation: clicks land between generations.
struct Switches {
  std::array<bool, kFactionCount> doubleMove{};  // index k - 1 for faction k
  bool favour = false;                           // the wanderer paints the capital's colour

  friend bool operator==(const Switches&, const Switches&) = default;
};

// Pixels of each faction met by one sweep, index k - 1 for faction k.
using Census = std::array<std::int32_t, kFactionCount>;

// One generation: visits rows 1 to H - 2 in reading order, in place, letting every faction
// pixel and the wanderer spread as the sweep reaches them, and counts the factions met.
// Neighbours outside the raster count as blocked.
Census SweepGeneration(Raster& map, RandomSource& random, const Switches& switches);

}  // namespace kestrava
