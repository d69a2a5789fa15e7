#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "Raster.h"

namespace kestrava {

// A raster kept small between uses: the runs of one colour in reading order, each as the
// index of its colour in a palette of the raster's own colours and its length. A world map
// of 640 x 512 has some ten thousand runs at any generation, so it packs into tens of
// kilobytes instead of a megabyte, and packs or unpacks in well under a millisecond.
std::vector<std::uint8_t> PackRaster(const Raster& map);

// The raster PackRaster was given. Bytes it did not write are a std::runtime_error.
Raster UnpackRaster(std::span<const std::uint8_t> packed);

// The width and height at the head of packed bytes, read without unpacking them, so that bytes
// from outside can be refused before UnpackRaster allocates their raster. std::runtime_error
// when they are cut short or a side is over 65536.
std::pair<int, int> PackedRasterSides(std::span<const std::uint8_t> packed);

}  // namespace kestrava
