/*
 * Carries pixels between rasters and Qt pictures. The view borrows the raster's memory, and the
 * copy and the general painting path are built on it; 32-bit pictures are written directly, and
 * the way back converts to the raster's byte order and copies row by row.
 */
#include "RasterImage.h"

#include <QPainter>
#include <cstring>

namespace kestrava {

QImage ImageView(const Raster& raster) {
  if (raster.Empty()) return {};
  return QImage(raster.Row(0), raster.Width(), raster.Height(),
                static_cast<qsizetype>(raster.RowBytes()), QImage::Format_BGR888);
}

QImage ImageOf(const Raster& raster) { return ImageView(raster).copy(); }

void PaintOpaque(QImage& picture, QPoint origin, const Raster& raster) {
  if (raster.Empty()) return;
  const QImage::Format format = picture.format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied) {
    QPainter painter(&picture);
    painter.drawImage(origin, ImageView(raster));
    return;
  }
  // Rows and columns outside the picture are dropped here. With origin.x() at -5, area.left() is
  // 0, so copying starts at raster pixel 5.
  const QRect area =
      QRect(origin, QSize(raster.Width(), raster.Height())).intersected(picture.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const std::uint8_t* bgr = raster.Row(y - origin.y()) + 3 * (area.left() - origin.x());
    auto* out = reinterpret_cast<quint32*>(picture.scanLine(y)) + area.left();
    int x = 0;
    // Four pixels from three little-endian words: b0g0r0b1 g1r1b2g2 r2b3g3r3.
    for (; x + 4 <= area.width(); x += 4, bgr += 12) {
      quint32 w[3];
      // A row pointer need not be aligned for 32-bit reads, so the bytes are copied. The loop's
      // bound keeps these 12 bytes inside the row.
      std::memcpy(w, bgr, sizeof w);
      // The top byte of w[0] is b1, which the opaque alpha covers.
      out[x] = 0xFF000000u | w[0];
      out[x + 1] = 0xFF000000u | w[0] >> 24 | w[1] << 8;
      out[x + 2] = 0xFF000000u | w[1] >> 16 | w[2] << 16;
      out[x + 3] = 0xFF000000u | w[2] >> 8;
    }
    for (; x < area.width(); ++x, bgr += 3) {
      out[x] = 0xFF000000u | quint32{bgr[2]} << 16 | quint32{bgr[1]} << 8 | bgr[0];
    }
  }
}

Raster RasterOf(const QImage& image) {
  // A QImage pads each row to four bytes; the raster does not.
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  Raster raster(bgr.width(), bgr.height());
  for (int y = 0; y < raster.Height(); ++y) {
    std::memcpy(raster.Row(y), bgr.constScanLine(y), raster.RowBytes());
  }
  return raster;
}

}  // namespace kestrava
