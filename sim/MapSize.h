#pragma once

namespace kestrava {

// The shipped world map's size. The rules never depend on it (a sweep reads the raster's own
// size); the map's painter, the window's map area and the tests of the shipped map do.
inline constexpr int kMapWidth = 640;
inline constexpr int kMapHeight = 512;

}  // namespace kestrava
