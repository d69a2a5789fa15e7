/*
 * Supplies the benchmarks' starting raster: the picture at KESTRAVA_WORLD_MAP if it opens,
 * otherwise a map drawn from a fixed seed. The drawing is layered and its order matters: land on
 * sea, mountains on land, routes over both, factions on the open land left, then the single
 * pixels. Disc and Route clip to the frame themselves, so callers may pass shapes that reach past
 * it.
 */
#include "WorldMap.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Bmp.h"
#include "Legend.h"
#include "MapSize.h"

namespace kestrava::bench {
namespace {

void Disc(Raster& map, int cx, int cy, int radius, Rgb colour, bool onLandOnly) {
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      // Keeps a border of two columns left and right, one row on top and two at the bottom; it
      // also comes before Pixel(), so coordinates off the map are not read.
      if (x < 2 || y < 1 || x >= kMapWidth - 2 || y >= kMapHeight - 2) continue;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
      // Only untouched open land is recoloured, so faction discs leave mountains, routes and
      // earlier factions as they are.
      if (onLandOnly && map.Pixel(x, y) != kOpenLand) continue;
      map.SetPixel(x, y, colour);
    }
  }
}

// A two-pixel-wide route line between two points, over sea and land alike.
void Route(Raster& map, int x0, int y0, int x1, int y1) {
  // Stepping along the longer axis leaves no gaps: from (10, 10) to (14, 12) there are 4 steps,
  // with y going 10, 10, 11, 11, 12.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    // The max avoids a division by zero when both ends coincide and steps is 0.
    const int x = x0 + (x1 - x0) * i / std::max(steps, 1);
    const int y = y0 + (y1 - y0) * i / std::max(steps, 1);
    for (int dx = 0; dx < 2; ++dx) {
      if (x + dx >= 2 && x + dx < kMapWidth - 2 && y >= 1 && y < kMapHeight - 2)
        map.SetPixel(x + dx, y, kRoute);
    }
  }
}

// About a quarter land, as in the program's map, with a factions' share of some 5 %.
Raster SyntheticWorld() {
  Raster map(kMapWidth, kMapHeight, kSea);
  // The layers share this one generator, so adding or moving a draw changes everything drawn after
  // it.
  std::mt19937 rng(20261216);
  std::vector<std::pair<int, int>> centres;
  for (int i = 0; i < 14; ++i) {
    // Centres keep 40 pixels from each edge, so the land offsets of -40 to 40 below still give
    // disc centres on the map.
    const int cx = 40 + static_cast<int>(rng() % (kMapWidth - 80));
    const int cy = 40 + static_cast<int>(rng() % (kMapHeight - 80));
    centres.emplace_back(cx, cy);
    for (int j = 0; j < 30; ++j) {
      Disc(map, cx + static_cast<int>(rng() % 81) - 40, cy + static_cast<int>(rng() % 81) - 40,
           6 + static_cast<int>(rng() % 14), kOpenLand, false);
    }
  }
  for (int i = 0; i < 60; ++i) {
    Disc(map, static_cast<int>(rng() % kMapWidth), static_cast<int>(rng() % kMapHeight),
         1 + static_cast<int>(rng() % 4), kMountain, true);
  }
  for (std::size_t i = 1; i < centres.size(); ++i) {
    Route(map, centres[i - 1].first, centres[i - 1].second, centres[i].first, centres[i].second);
  }
  for (int k = 0; k < kFactionCount; ++k) {
    // The index wraps past the 14 centres: faction 14 settles around centre 0 again.
    const auto [cx, cy] = centres[k % centres.size()];
    for (int j = 0; j < 6; ++j) {
      Disc(map, cx + static_cast<int>(rng() % 61) - 30, cy + static_cast<int>(rng() % 61) - 30, 4,
           kFactions[k].colour, true);
    }
  }
  map.SetPixel(centres[0].first, centres[0].second, kWanderer);
  for (int x = 0; x < 3; ++x) map.SetPixel(300 + x, 300, Rgb{0, 129, 0});  // inert
  return map;
}

}  // namespace

Raster WorldMap(std::string* origin) {
  const std::string path = KESTRAVA_WORLD_MAP;
  std::ifstream file(path, std::ios::binary);
  if (file) {
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    if (origin) *origin = path;
    return ReadBmp(bytes, path);
  }
  if (origin)
    *origin = "synthetic " + std::to_string(kMapWidth) + " x " + std::to_string(kMapHeight) +
              " world (" + path + " not found)";
  return SyntheticWorld();
}

}  // namespace kestrava::bench
