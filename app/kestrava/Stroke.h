#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Brush.h"
#include "World.h"

namespace kestrava {

// A place on the map in map pixels; it may lie outside the map.
struct MapPoint {
  int x = 0;
  int y = 0;

  friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// Calls `visit` for every point of the 8-connected line from `a` to `b`, both ends included,
// in order from `a`: successive points differ by at most one in each coordinate.
template <class Visit>
void ForEachLinePoint(MapPoint a, MapPoint b, Visit&& visit) {
  const int dx = b.x > a.x ? b.x - a.x : a.x - b.x;
  const int dy = b.y > a.y ? a.y - b.y : b.y - a.y;  // minus the distance
  const int sx = a.x < b.x ? 1 : -1;
  const int sy = a.y < b.y ? 1 : -1;
  int error = dx + dy;
  for (MapPoint p = a;;) {
    visit(p);
    if (p == b) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      p.x += sx;
    }
    if (twice <= dx) {
      error += dx;
      p.y += sy;
    }
  }
}

// One press-to-release of a brush: the brush's footprint stamped at every point of the lines
// between the pointer's successive places, clipped to the map. However fast the pointer moves,
// the covered pixels join up. Each map pixel is covered once a stroke, the first time the brush
// reaches it; the covered pixels wait here until the window applies them between generations.
class Stroke {
 public:
  Stroke(const Brush& brush, int size, int mapWidth, int mapHeight);

  // The pointer at `p`: the first call is the press, later ones draw on from the last place.
  // A one-pixel brush covers only the press.
  void MoveTo(MapPoint p);

  // The writes covered since the last call, in the order covered.
  std::vector<PixelWrite> TakePending();

  const Brush& Painting() const { return brush_; }

 private:
  // Covers `offsets` around `centre`, each pixel once a stroke.
  void Stamp(MapPoint centre, std::span<const Offset> offsets);

  Brush brush_;
  int size_;
  int width_;
  int height_;
  std::optional<MapPoint> last_;
  std::vector<std::uint8_t> covered_;  // one a map pixel, row after row
  std::vector<PixelWrite> pending_;
};

}  // namespace kestrava
