/*
 * Works out which pixels a round brush covers and which of them a one-pixel step newly reaches.
 * Footprint and LeadingEdge each fill a static table for all the brush sizes on their first call,
 * then return spans into it, so callers own nothing and the spans outlast the call. SizeIndex
 * turns a size into a table row and throws for one not in kBrushSizes.
 */
#include "Brush.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrava {

namespace {

std::vector<Offset> Disc(int size) {
  std::vector<Offset> disc;
  // Halving rounds down, so size 7 scans -3 to 3. There (3, 1) gives 40 <= 49 and stays, while (3,
  // 2) gives 52 and is dropped.
  const int r = size / 2;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (4 * (dx * dx + dy * dy) <= size * size) disc.push_back({dx, dy});
  return disc;
}

std::vector<Offset> Edge(const std::vector<Offset>& disc, int dx, int dy) {
  std::vector<Offset> edge;
  for (const Offset& o : disc) {
    // For size 3 and step (1, 0), only the three offsets with dx = 1 have no neighbour to the
    // right and are kept; step (0, 0) keeps none.
    const bool inside = std::any_of(disc.begin(), disc.end(), [&](const Offset& p) {
      return p.dx == o.dx + dx && p.dy == o.dy + dy;
    });
    if (!inside) edge.push_back(o);
  }
  return edge;
}

int SizeIndex(int size) {
  const auto* it = std::find(kBrushSizes.begin(), kBrushSizes.end(), size);
  if (it == kBrushSizes.end())
    throw std::invalid_argument("brush size " + std::to_string(size) + " is not offered");
  return static_cast<int>(it - kBrushSizes.begin());
}

}  // namespace

int SteppedBrushSize(int size, int step) {
  const int last = static_cast<int>(kBrushSizes.size()) - 1;
  // At size 15, index 3, a step of +1 is clamped back to 3.
  return kBrushSizes[std::clamp(SizeIndex(size) + step, 0, last)];
}

std::span<const Offset> Footprint(int size) {
  static const std::array<std::vector<Offset>, kBrushSizes.size()> discs = [] {
    std::array<std::vector<Offset>, kBrushSizes.size()> all;
    for (std::size_t i = 0; i < kBrushSizes.size(); ++i) all[i] = Disc(kBrushSizes[i]);
    return all;
  }();
  return discs[SizeIndex(size)];
}

std::span<const Offset> LeadingEdge(int size, int dx, int dy) {
  // Keeps both table indices below within 0 to 2.
  if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
    throw std::invalid_argument("a step moves one pixel at most each way");
  // [size][dy + 1][dx + 1]
  using Edges = std::array<std::array<std::vector<Offset>, 3>, 3>;
  static const std::array<Edges, kBrushSizes.size()> edges = [] {
    std::array<Edges, kBrushSizes.size()> all;
    for (std::size_t i = 0; i < kBrushSizes.size(); ++i) {
      const std::vector<Offset> disc = Disc(kBrushSizes[i]);
      for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) all[i][y + 1][x + 1] = Edge(disc, x, y);
    }
    return all;
  }();
  return edges[SizeIndex(size)][dy + 1][dx + 1];
}

}  // namespace kestrava
