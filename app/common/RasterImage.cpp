#include "RasterImage.h"

#include <cstring>

namespace kestrava {

QImage ImageView(const Raster& raster) {
  if (raster.Empty()) return {};
  return QImage(raster.Row(0), raster.Width(), raster.Height(),
                static_cast<qsizetype>(raster.RowBytes()), QImage::Format_BGR888);
}

QImage ImageOf(const Raster& raster) { return ImageView(raster).copy(); }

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
