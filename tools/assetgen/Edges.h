#pragma once

#include <QColor>
#include <QImage>

namespace kestrava::assetgen {

// Turns anti-aliased art on a transparent ground into a hard-edged picture: pixels covered at
// least halfway become opaque, their partial coverage blended against `edgeTone`; the rest
// become exactly `outside`. No kept pixel ever equals `outside`.
QImage HardenEdges(const QImage& art, QColor edgeTone, QRgb outside);

}  // namespace kestrava::assetgen
