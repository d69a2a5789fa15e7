#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>

#include "Brush.h"
#include "MapView.h"
#include "Raster.h"

namespace kestrava {

// Paints the part of `map` that `view` shows onto `picture`, the map area's top left at
// `origin`: each map pixel a sharp square of Zoom() x Zoom() pixels. The picture's pixels
// beyond the shown part are left alone.
void PaintZoomed(QImage& picture, QPoint origin, const Raster& map, const MapView& view);

// Rings around every white pixel (the wanderer) that `view` shows, clipped to the shown part.
void MarkWanderers(QImage& picture, QPoint origin, const Raster& map, const MapView& view);

// The pointer of a brush: its footprint at the view's zoom in the brush's colour, outlined in
// black and white so that it shows on every ground, with its hot spot on the centre pixel.
QCursor BrushCursor(const Brush& brush, int size, int zoom);

}  // namespace kestrava
