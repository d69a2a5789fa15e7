#pragma once

#include "Legend.h"
#include "Raster.h"

namespace kestrava {

// A 7 x 5 map of sea with a pixel of open land, one of a faction and the wanderer: small
// enough for any save test.
inline Raster SmallMap() {
  Raster map(7, 5, kSea);
  map.SetPixel(1, 1, kOpenLand);
  map.SetPixel(3, 2, kFactions[13].colour);
  map.SetPixel(5, 3, kWanderer);
  return map;
}

}  // namespace kestrava
