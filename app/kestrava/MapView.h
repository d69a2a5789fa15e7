#pragma once

#include <array>

#include "Stroke.h"

namespace kestrava {

// A place in the map area of the window, in screen pixels from the area's top left.
struct ViewPoint {
  int x = 0;
  int y = 0;
};

// Which part of the map the window's map area shows, and how large: each map pixel a square
// of Zoom() x Zoom() screen pixels. Zoom changes only the view, never the world.
class MapView {
 public:
  static constexpr std::array<int, 4> kZooms{1, 2, 4, 8};

  // An area `width` x `height` screen pixels showing a map of `mapWidth` x `mapHeight`.
  MapView(int width, int height, int mapWidth, int mapHeight);

  int Zoom() const { return zoom_; }
  // The screen pixel of the map area where the map's shown part begins, counted on the map
  // drawn at this zoom: map pixel (x, y) covers the area's pixels from Zoom() * x - Scroll().
  ViewPoint Scroll() const { return scroll_; }
  // The area's pixels that show map (from its top left); the rest shows no map.
  int ShownWidth() const;
  int ShownHeight() const;

  // The map pixel under the area's pixel `p` (outside the map where nothing is shown).
  MapPoint MapAt(ViewPoint p) const;

  // A new map in the area: the whole map at 1x.
  void SetMapSize(int mapWidth, int mapHeight);
  // One wheel step in (+1) or out (-1), keeping the map pixel under `p` under it where the
  // map's edges allow. False when already at the end of the zooms.
  bool ZoomAround(ViewPoint p, int steps);
  // The map follows a drag of `delta` screen pixels, held inside the map.
  void Pan(ViewPoint delta);
  void ShowWhole();

 private:
  void Clamp();

  int width_;
  int height_;
  int mapWidth_;
  int mapHeight_;
  int zoom_ = 1;
  ViewPoint scroll_;
};

}  // namespace kestrava
