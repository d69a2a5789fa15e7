/*
 * Counts each faction's pixels by exact colour and leaves the map as it was; a raster under three
 * rows high gives a census of zeros.
 */
#include "MapCensus.h"

#include "Legend.h"

namespace kestrava {

Census MapCensus(const Raster& map) {
  Census census{};
  for (int y = 1; y <= map.Height() - 2; ++y) {
    for (int x = 0; x < map.Width(); ++x) {
      const Rgb pixel = map.Pixel(x, y);
      for (const Faction& f : kFactions) {
        if (pixel == f.colour) {
          ++census[f.number - 1];
          break;
        }
      }
    }
  }
  return census;
}

}  // namespace kestrava
