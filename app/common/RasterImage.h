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

// The picture's pixels, of any format. Exact for opaque pixels; whether a pixel that is not
// opaque is acceptable is the caller's to decide beforehand.
Raster RasterOf(const QImage& image);

}  // namespace kestrava
