/*
 * Draws the map into a picture at the view's zoom and scroll, rings the wanderer's pixels, and
 * makes a pointer in the shape of the brush. Painting and marking share one geometry: a map
 * coordinate times the zoom, less the scroll, plus the origin. Marking has to follow painting,
 * which would otherwise cover the rings.
 */
#include "ZoomedMap.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "Legend.h"
#include "RasterImage.h"

namespace kestrava {

namespace {

constexpr int kMarkRadius = 9;  // screen pixels around the wanderer's square
// Yellow, which no colour of the legend is, in a black ring.
const QColor kRingColour(255, 255, 0);
// The smallest pointer drawn: a one-pixel brush at 1x is still seen.
constexpr int kSmallestCursor = 9;

}  // namespace

void PaintZoomed(QImage& picture, QPoint origin, const Raster& map, const MapView& view) {
  if (map.Empty()) return;
  const int zoom = view.Zoom();
  if (zoom == 1 && view.Scroll().x == 0 && view.Scroll().y == 0) {
    PaintOpaque(picture, origin, map);
    return;
  }
  // Clipping to the picture keeps the direct writes below inside its scan lines.
  const QRect area =
      QRect(origin, QSize(view.ShownWidth(), view.ShownHeight())).intersected(picture.rect());
  if (area.isEmpty()) return;
  // 32-bit pictures are written in place; others take the squares through QPainter.
  const bool direct =
      picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
  QImage squares = direct ? QImage() : QImage(area.size(), QImage::Format_RGB32);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // Looked up anew for each screen row, so `zoom` neighbouring rows repeat one map row.
    const MapPoint first = view.MapAt({area.left() - origin.x(), y - origin.y()});
    const std::uint8_t* bgr = map.Row(first.y) + 3 * first.x;
    auto* out = direct ? reinterpret_cast<quint32*>(picture.scanLine(y)) + area.left()
                       : reinterpret_cast<quint32*>(squares.scanLine(y - area.top()));
    // The first square may be cut by the scroll; the rest are whole until the area's edge.
    int run = zoom - (view.Scroll().x + area.left() - origin.x()) % zoom;
    // At zoom 4 with the area starting 6 screen pixels into the map, the first run is 4 - 6 % 4 =
    // 2 pixels, and each later one is 4.
    for (int x = 0; x < area.width(); bgr += 3, run = zoom) {
      const quint32 colour = 0xFF000000u | quint32{bgr[2]} << 16 | quint32{bgr[1]} << 8 | bgr[0];
      for (const int end = std::min(area.width(), x + run); x < end; ++x) out[x] = colour;
    }
  }
  if (!direct) {
    QPainter painter(&picture);
    painter.drawImage(area.topLeft(), squares);
  }
}

void MarkWanderers(QImage& picture, QPoint origin, const Raster& map, const MapView& view) {
  if (map.Empty()) return;
  const QRect shown(origin, QSize(view.ShownWidth(), view.ShownHeight()));
  const MapPoint first = view.MapAt({0, 0});
  const MapPoint last = view.MapAt({shown.width() - 1, shown.height() - 1});
  QPainter painter(&picture);
  painter.setClipRect(shown);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const int zoom = view.Zoom();
  // Only pixels in view are scanned, so a wanderer just outside it shows no part of its ring.
  for (int y = std::max(0, first.y); y <= std::min(map.Height() - 1, last.y); ++y) {
    for (int x = std::max(0, first.x); x <= std::min(map.Width() - 1, last.x); ++x) {
      if (map.Pixel(x, y) != kWanderer) continue;
      // The middle of the zoomed square: at zoom 4 and scroll 6, x = 10 gives 40 - 6 + 2 = 36 from
      // the origin.
      const QPointF centre = QPointF(origin) + QPointF(x * zoom - view.Scroll().x + zoom / 2.0,
                                                       y * zoom - view.Scroll().y + zoom / 2.0);
      const double radius = kMarkRadius + zoom / 2.0;
      // The yellow line is half as wide on the same circle, which leaves a black edge on both
      // sides.
      painter.setPen(QPen(Qt::black, 4));
      painter.drawEllipse(centre, radius, radius);
      painter.setPen(QPen(kRingColour, 2));
      painter.drawEllipse(centre, radius, radius);
    }
  }
}

QCursor BrushCursor(const Brush& brush, int size, int zoom) {
  const int across = (brush.onePixel ? 1 : size) * zoom;
  // The 4 extra pixels hold the two-line frame, 2 on each side.
  const int side = std::max(across, kSmallestCursor) + 4;
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const int offset = (side - across) / 2;
  const QColor colour(brush.colour.r, brush.colour.g, brush.colour.b);
  for (const Offset& o : Footprint(brush.onePixel ? 1 : size)) {
    // Half the size moves centred offsets to start at 0: for size 5, dx = -2 lands in column 0. A
    // one-pixel brush needs no shift.
    painter.fillRect(offset + (o.dx + size / 2 * !brush.onePixel) * zoom,
                     offset + (o.dy + size / 2 * !brush.onePixel) * zoom, zoom, zoom, colour);
  }
  // A frame around the footprint's square, black inside white.
  const QRect frame(offset - 2, offset - 2, across + 3, across + 3);
  painter.setPen(Qt::white);
  painter.drawRect(frame);
  painter.setPen(Qt::black);
  painter.drawRect(frame.adjusted(1, 1, -1, -1));
  // Painting must end before the pixmap is handed to the cursor.
  painter.end();
  return QCursor(pixmap, offset + across / 2, offset + across / 2);
}

}  // namespace kestrava
