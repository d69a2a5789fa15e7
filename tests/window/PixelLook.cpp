/*
 * Measures colours in grabbed pictures, grabs the screen and waits for a condition; the functions
 * share no state.
 */
#include "PixelLook.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <map>

namespace kestrava::window_test {

QColor DominantColour(const QImage& picture, const QRect& rect) {
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    // Forcing alpha to opaque counts pixels that differ only in alpha as one colour.
    for (int x = rect.left(); x <= rect.right(); ++x) ++counts[picture.pixel(x, y) | 0xFF000000u];
  }
  // An empty rectangle gives an invalid QColor.
  if (counts.empty()) return {};
  const auto most =
      std::max_element(counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  return QColor(most->first);
}

int NearWhitePixels(const QImage& picture, const QRect& rect) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      // All three channels must reach 220, so (255, 255, 200) does not count.
      n += c.red() >= 220 && c.green() >= 220 && c.blue() >= 220;
    }
  }
  return n;
}

QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // This blocks the calling thread without running its event loop, so `done` must not wait on
    // events queued here.
    QThread::msleep(20);
  }
  return true;
}

}  // namespace kestrava::window_test
