#include "RegionServices.h"

#include <QGuiApplication>
#include <QWidget>

namespace kestrava {

RegionHandle QtRegionServices::CreateRectRgn(int left, int top, int right, int bottom) {
  // A rectangle with no area is the empty region, as the window system treats it.
  if (right <= left || bottom <= top) return new RegionObject{};
  return new RegionObject{QRegion(left, top, right - left, bottom - top)};
}

bool QtRegionServices::CombineRgnOr(RegionHandle dest, RegionHandle a, RegionHandle b) {
  if (dest == nullptr || a == nullptr || b == nullptr) return false;
  if (dest == a) {
    dest->shape += b->shape;  // in place: appending rows below is cheap this way
  } else {
    dest->shape = a->shape.united(b->shape);
  }
  return true;
}

void QtRegionServices::DeleteObject(RegionHandle region) { delete region; }

bool QtRegionServices::SetWindowRgn(QWidget* window, RegionHandle region, bool redraw) {
  if (window == nullptr || region == nullptr) return false;
  // Qt masks are in client coordinates; the region counts from the frame's corner.
  const QPoint frameCorner = window->frameGeometry().topLeft() - window->geometry().topLeft();
  QRegion mask = region->shape.translated(frameCorner);
  // Qt reads an empty mask as "no mask"; a pixel outside the window cuts everything away.
  if (mask.isEmpty()) mask = QRegion(-1, -1, 1, 1);
  window->setMask(mask);
  if (redraw) window->update();
  delete region;  // the window keeps its own copy of the shape
  return true;
}

RegionServices& DefaultRegionServices() {
  static QtRegionServices services;
  return services;
}

bool MaskShapesWindow() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

}  // namespace kestrava
