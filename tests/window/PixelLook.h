#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>

namespace kestrava::window_test {

// The colour most of a rectangle of a picture shows: a control's background, whatever is
// written on it.
QColor DominantColour(const QImage& picture, const QRect& rect);

// Text is smoothed, so its strokes are counted as pixels close to white.
int NearWhitePixels(const QImage& picture, const QRect& rect);

// The whole screen of the display the test runs on.
QImage Screen();

// Polls until `done` holds; false if it still does not after the timeout.
bool PollUntil(const std::function<bool()>& done, int timeoutMs = 10000);

}  // namespace kestrava::window_test
