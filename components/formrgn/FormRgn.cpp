/*
 * Cuts the top-level window to the control's picture. BuildRegion scans the pixels row by row, and
 * AddRun unites the rectangle of a run, shifted into window coordinates, into FRegion. ApplyRegion
 * then passes a copy to the window, so it has to come after BuildRegion. The region is a snapshot:
 * a new picture, transparent colour or control position needs both calls again. Where a mask does
 * not shape the window on screen, ApplyRegion also switches paintEvent to clipped drawing.
 */
#include "FormRgn.h"

#include <QPaintEvent>
#include <QPainter>

#include "Exception.h"

namespace {

constexpr char kCreateFailed[] = "CreateRectRgnに失敗しました";
constexpr char kCombineFailed[] = "CombineRgnに失敗しました";
constexpr char kSetWindowFailed[] = "SetWindowRGNに失敗しました";

// The packed colour of a Format_RGB32 / ARGB32 pixel, compared against TransparentColor.
inline quint32 PackedColour(QRgb pixel) {
  // Red ends up in the low byte and alpha is dropped: pixel 0xFF102030 gives 0x302010, so a
  // see-through pixel is judged by its colour alone.
  return (static_cast<quint32>(qBlue(pixel)) << 16) | (static_cast<quint32>(qGreen(pixel)) << 8) |
         static_cast<quint32>(qRed(pixel));
}

}  // namespace

TFormRgn::TFormRgn(QWidget* parent)
    : TImage(parent), FServices(&kestrava::DefaultRegionServices()) {}

TFormRgn::~TFormRgn() {
  if (FRegion != nullptr) FServices->DeleteObject(FRegion);
}

void TFormRgn::SetRegionServices(kestrava::RegionServices* services) {
  FServices = services != nullptr ? services : &kestrava::DefaultRegionServices();
}

kestrava::FrameOffsets TFormRgn::CurrentFrameOffsets() const {
  const QWidget* top = window();
  const QPoint controlPos = top == this ? QPoint() : mapTo(top, QPoint());
  return kestrava::ComputeFrameOffsets(top->frameGeometry().size(), top->geometry().size(),
                                       controlPos);
}

void TFormRgn::BuildRegion() {
  // The old region is set aside, not freed, because AddRun writes into FRegion and a failure must
  // be able to put the old one back.
  const kestrava::RegionHandle oldRegion = FRegion;
  FRegion = nullptr;
  try {
    FRegion = FServices->CreateRectRgn(0, 0, 0, 0);
    if (FRegion == nullptr) throw kestrava::Exception(kCreateFailed);
    AddRunsOfPicture();
  } catch (...) {
    if (FRegion != nullptr) FServices->DeleteObject(FRegion);
    FRegion = oldRegion;
    throw;
  }
  if (oldRegion != nullptr) FServices->DeleteObject(oldRegion);
}

// Finds the maximal runs of non-transparent pixels in every row, row 0 and column 0 included,
// reading the scan lines directly.
void TFormRgn::AddRunsOfPicture() {
  const QImage& picture = Picture();
  // The scan lines are read as QRgb below, which needs 32-bit pixels. A null picture has no rows
  // and leaves the region empty.
  const QImage pixels =
      picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
          ? picture
          : picture.convertToFormat(QImage::Format_RGB32);
  const int width = pixels.width();
  const bool canMatch = FTransparentColor <= 0xFFFFFFu;
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    const auto isTransparent = [&](int x) {
      return canMatch && PackedColour(row[x]) == FTransparentColor;
    };
    // In a row of six where columns 0, 1 and 4 are transparent, this yields the runs (2, 4) and
    // (5, 6).
    int x = 0;
    while (x < width) {
      while (x < width && isTransparent(x)) ++x;
      if (x == width) break;
      const int first = x;
      while (x < width && !isTransparent(x)) ++x;
      AddRun(first, x, y);
    }
  }
}

void TFormRgn::AddRun(int a, int b, int y) {
  const kestrava::FrameOffsets offsets = CurrentFrameOffsets();
  // With offsets (8, 31), run (2, 4) of row 0 becomes the rectangle from (10, 31) to (12, 32).
  const kestrava::RegionHandle run =
      FServices->CreateRectRgn(offsets.bx + a, offsets.by + y, offsets.bx + b, offsets.by + y + 1);
  if (run == nullptr) throw kestrava::Exception(kCreateFailed);
  const bool combined = FServices->CombineRgnOr(FRegion, FRegion, run);
  // Freed before the result is checked, so the failure path does not leak it.
  FServices->DeleteObject(run);
  if (!combined) throw kestrava::Exception(kCombineFailed);
}

void TFormRgn::ApplyRegion() {
  if (FRegion == nullptr) return;
  // A successful SetWindowRgn takes ownership of what it is given, so it gets a copy and FRegion
  // stays with the component.
  const kestrava::RegionHandle copy = FServices->CreateRectRgn(0, 0, 0, 0);
  if (copy == nullptr) throw kestrava::Exception(kCreateFailed);
  if (!FServices->CombineRgnOr(copy, copy, FRegion)) {
    FServices->DeleteObject(copy);
    throw kestrava::Exception(kCombineFailed);
  }
  if (!FServices->SetWindowRgn(window(), copy, true)) {
    FServices->DeleteObject(copy);
    throw kestrava::Exception(kSetWindowFailed);
  }
  if (!kestrava::MaskShapesWindow()) ClipPaintingToOutline();
}

// Takes effect only if the window has not been shown yet: the translucent surface is chosen
// when the platform window is created, which is why the form applies its region before showing.
void TFormRgn::ClipPaintingToOutline() {
  window()->setAttribute(Qt::WA_TranslucentBackground);
  const kestrava::FrameOffsets offsets = CurrentFrameOffsets();
  // Takes back the shift AddRun applied, which works while the offsets are those BuildRegion used.
  FPaintOutline = FRegion->shape.translated(-offsets.bx, -offsets.by);
  FClipPainting = true;
  update();
}

void TFormRgn::paintEvent(QPaintEvent* event) {
  if (!FClipPainting) {
    TImage::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // Clipping to the many rectangles of the outline is slow; an update inside it needs none.
  if (!(event->region() - FPaintOutline).isEmpty()) painter.setClipRegion(FPaintOutline);
  painter.drawImage(0, 0, Picture());
}
