#pragma once

#include <QImage>

#include "Raster.h"

namespace kestrava {

// A raster's rows are QImage::Format_BGR888 rows without their padding: blue, green, red for
// each pixel. These are the only crossings between the two.

// The raster as a picture sharing its bytes: no copy, so it holds only while the raster lives
// and keeps its size (painting on it detaches a copy). Null for an empty raster.
QImage ImageView(const Raster& raster);

// A picture of its own with the raster's pixels.
QImage ImageOf(const Raster& raster);

// Paints the raster onto `picture` with its top left at `origin`, clipped to the picture. The
// window does this after every generation, so 32-bit pictures take a plain copy loop (QPainter's
// conversion from 24-bit rows costs a good part of a frame); other formats go through QPainter.
void PaintOpaque(QImage& picture, QPoint origin, const Raster& raster);

// The picture's pixels, of any format. Exact for opaque pixels; whether a pixel that is not
// opaque is acceptable is the caller's to decide beforehand.
Raster RasterOf(const QImage& image);

}  // namespace kestrava
