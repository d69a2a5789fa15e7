#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace kestrava::window_test {

// The colour most of a rectangle of a picture shows: a control's background, whatever is
// written on it.
QColor DominantColour(const QImage& picture, const QRect& rect);

// Text is smoothed, so its strokes are counted as pixels close to white.
int NearWhitePixels(const QImage& picture, const QRect& rect);

}  // namespace kestrava::window_test
