#pragma once

#include <QRegion>

#include "FrameOffsets.h"
#include "Image.h"
#include "RegionServices.h"

// An image control that cuts its top-level window down to its picture: every pixel that is not
// TransparentColor belongs to the window, everything else (frame and caption included) is cut
// away. Region failures raise kestrava::Exception with the failing call's message; the
// component then keeps its previous region and the window its previous shape.
class TFormRgn : public TImage {
  Q_OBJECT
  // Packed colour blue * 65536 + green * 256 + red. A value above 0xFFFFFF (a system colour
  // code) matches no pixel. Setting it only stores it; BuildRegion reads it.
  Q_PROPERTY(quint32 TransparentColor READ TransparentColor WRITE SetTransparentColor)

 public:
  Q_INVOKABLE explicit TFormRgn(QWidget* parent = nullptr);
  ~TFormRgn() override;

  quint32 TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(quint32 colour) { FTransparentColor = colour; }

  // Rebuilds FRegion from the picture's current pixels, in the window's coordinates.
  void BuildRegion();
  // Adds the one-pixel-high rectangle over picture columns a .. b - 1 of row y to FRegion.
  void AddRun(int a, int b, int y);
  // Gives the window a copy of FRegion as its shape; does nothing while there is no region.
  void ApplyRegion();

  // The region built last; nullptr until the first BuildRegion. Owned by this component.
  kestrava::RegionHandle Region() const { return FRegion; }
  // Where picture pixels land in the window now: from the window's frame and client geometry.
  kestrava::FrameOffsets CurrentFrameOffsets() const;

  // The region calls to use; nullptr restores the default. Change it only while Region() is
  // nullptr: a region is freed by the services that made it.
  void SetRegionServices(kestrava::RegionServices* services);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void AddRunsOfPicture();
  void ClipPaintingToOutline();

  kestrava::RegionHandle FRegion = nullptr;
  quint32 FTransparentColor = 0;
  kestrava::RegionServices* FServices;
  // Where a mask does not cut the window on screen, painting is clipped to the outline so the
  // cut-away pixels stay transparent. In picture coordinates; unused where masks suffice.
  QRegion FPaintOutline;
  bool FClipPainting = false;
};
