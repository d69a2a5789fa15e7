#pragma once

#include <array>
#include <cstdint>

#include "Legend.h"
#include "MapSize.h"
#include "Raster.h"

namespace kestrava::assetgen {

inline constexpr int kWandererX = 164;
inline constexpr int kWandererY = 203;

// Pixels of each ground in a painted world, for the generator's summary.
struct WorldCounts {
  int sea = 0;
  int mountain = 0;
  int openLand = 0;
  int route = 0;
  int inert = 0;
  std::array<int, kFactionCount> factions{};
};

// Paints the world map from fixed seeds: continents and islands, mountain ranges, routes over
// land and sea, the twenty factions' territories and the wanderer. Throws std::runtime_error
// naming the fault when the result is not one world reachable along land and routes.
Raster PaintWorld();

WorldCounts CountGround(const Raster& map);

}  // namespace kestrava::assetgen
