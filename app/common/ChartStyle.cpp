#include "ChartStyle.h"

#include <algorithm>
#include <cmath>

namespace kestrava {

QFont FontOf(const QString& family, int pixels, bool bold) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

bool IsLight(Rgb c) { return 299 * c.r + 587 * c.g + 114 * c.b > 150'000; }

QColor ColourOf(Rgb c) { return QColor(c.r, c.g, c.b); }

std::int64_t TickStep(double range, int wanted) {
  const double raw = std::max(range / wanted, 1.0);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw) return static_cast<std::int64_t>(factor * power);
  }
  return static_cast<std::int64_t>(10 * power);
}

void SmoothPainting(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
}

void DrawStroke(QPainter& painter, const QPolygonF& line, Rgb colour, double width) {
  if (IsLight(colour)) {
    painter.setPen(QPen(kPlotEdge, width + 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
  }
  painter.setPen(QPen(ColourOf(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(line);
}

}  // namespace kestrava
