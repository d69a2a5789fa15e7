#include "MapView.h"

#include <algorithm>

namespace kestrava {

namespace {

// Rounds toward minus infinity, so that the area's pixels left of the map map to negative
// columns.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

MapView::MapView(int width, int height, int mapWidth, int mapHeight)
    : width_(width), height_(height), mapWidth_(mapWidth), mapHeight_(mapHeight) {}

int MapView::ShownWidth() const { return std::min(width_, mapWidth_ * zoom_ - scroll_.x); }
int MapView::ShownHeight() const { return std::min(height_, mapHeight_ * zoom_ - scroll_.y); }

MapPoint MapView::MapAt(ViewPoint p) const {
  return {FloorDiv(scroll_.x + p.x, zoom_), FloorDiv(scroll_.y + p.y, zoom_)};
}

void MapView::SetMapSize(int mapWidth, int mapHeight) {
  mapWidth_ = mapWidth;
  mapHeight_ = mapHeight;
  ShowWhole();
}

bool MapView::ZoomAround(ViewPoint p, int steps) {
  const auto* at = std::find(kZooms.begin(), kZooms.end(), zoom_);
  const int index = static_cast<int>(at - kZooms.begin()) + steps;
  if (index < 0 || index >= static_cast<int>(kZooms.size())) return false;
  const int next = kZooms[index];
  // The same map pixel under p, at the same place within it as far as the new squares allow.
  const int x = scroll_.x + p.x;
  const int y = scroll_.y + p.y;
  const MapPoint under{FloorDiv(x, zoom_), FloorDiv(y, zoom_)};
  const int withinX = (x - under.x * zoom_) * next / zoom_;
  const int withinY = (y - under.y * zoom_) * next / zoom_;
  scroll_ = {under.x * next + withinX - p.x, under.y * next + withinY - p.y};
  zoom_ = next;
  Clamp();
  return true;
}

void MapView::Pan(ViewPoint delta) {
  scroll_ = {scroll_.x - delta.x, scroll_.y - delta.y};
  Clamp();
}

void MapView::ShowWhole() {
  zoom_ = 1;
  scroll_ = {};
}

void MapView::Clamp() {
  scroll_.x = std::clamp(scroll_.x, 0, std::max(0, mapWidth_ * zoom_ - width_));
  scroll_.y = std::clamp(scroll_.y, 0, std::max(0, mapHeight_ * zoom_ - height_));
}

}  // namespace kestrava
