#include "Stroke.h"

#include <utility>

namespace kestrava {

Stroke::Stroke(const Brush& brush, int size, int mapWidth, int mapHeight)
    : brush_(brush),
      size_(brush.onePixel ? 1 : size),
      width_(mapWidth),
      height_(mapHeight),
      covered_(static_cast<std::size_t>(mapWidth) * static_cast<std::size_t>(mapHeight)) {
  Footprint(size);  // refuses a size that is not offered
}

// Along a line each point is one step from the last, so only the footprint's leading edge for
// that step can be new.
void Stroke::MoveTo(MapPoint p) {
  if (!last_) {
    Stamp(p, Footprint(size_));
  } else if (!brush_.onePixel) {
    MapPoint previous = *last_;
    ForEachLinePoint(*last_, p, [&](MapPoint q) {
      if (q == previous) return;
      Stamp(q, LeadingEdge(size_, q.x - previous.x, q.y - previous.y));
      previous = q;
    });
  }
  last_ = p;
}

void Stroke::Stamp(MapPoint centre, std::span<const Offset> offsets) {
  for (const Offset& o : offsets) {
    const int x = centre.x + o.dx;
    const int y = centre.y + o.dy;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
    const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                              static_cast<std::size_t>(x);
    if (covered_[index] != 0) continue;
    covered_[index] = 1;
    pending_.push_back({x, y, brush_.colour});
  }
}

std::vector<PixelWrite> Stroke::TakePending() { return std::exchange(pending_, {}); }

}  // namespace kestrava
