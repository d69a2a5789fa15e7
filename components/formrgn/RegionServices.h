#pragma once

#include <QRegion>

class QWidget;

namespace kestrava {

// A region object handed out by RegionServices. Code outside the services only passes the
// handle around and frees it with DeleteObject.
struct RegionObject {
  QRegion shape;
};

// Region handle: owns its RegionObject until DeleteObject or a successful SetWindowRgn;
// nullptr means "no region".
using RegionHandle = RegionObject*;

// The window system's region calls, kept behind one small interface so that tests can make a
// chosen call fail. Failures are reported the way the window system reports them (a null
// handle, false); the caller turns them into exceptions.
class RegionServices {
 public:
  virtual ~RegionServices() = default;

  // A rectangle region from (left, top) to (right, bottom), right and bottom exclusive;
  // nullptr on failure.
  virtual RegionHandle CreateRectRgn(int left, int top, int right, int bottom) = 0;
  // dest := a united with b (dest may be a or b); false on failure.
  virtual bool CombineRgnOr(RegionHandle dest, RegionHandle a, RegionHandle b) = 0;
  virtual void DeleteObject(RegionHandle region) = 0;
  // Makes region the window's shape, in window coordinates with the frame included. On success
  // the window system owns region (the caller must not touch it again); on failure the caller
  // still owns it and the window keeps its previous shape.
  virtual bool SetWindowRgn(QWidget* window, RegionHandle region, bool redraw) = 0;
};

// QRegion and QWidget::setMask.
class QtRegionServices : public RegionServices {
 public:
  RegionHandle CreateRectRgn(int left, int top, int right, int bottom) override;
  bool CombineRgnOr(RegionHandle dest, RegionHandle a, RegionHandle b) override;
  void DeleteObject(RegionHandle region) override;
  bool SetWindowRgn(QWidget* window, RegionHandle region, bool redraw) override;
};

// The services the components use unless told otherwise.
RegionServices& DefaultRegionServices();

// True where a widget mask really cuts the window's outline on screen (X11, and the offscreen
// platform used by tests). Elsewhere (Wayland) a mask only limits input, so the cut-away pixels
// must also be painted transparent.
bool MaskShapesWindow();

}  // namespace kestrava
