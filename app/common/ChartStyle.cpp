/*
 * Holds the fonts, colours, tick steps and strokes the charts share. Both stroke functions paint a
 * dark edge beneath light colours and pass their colours through Shown, which fades them on
 * request.
 */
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

// Weighted brightness on a scale of 255,000: pure green gives 149,685 and is not light, while full
// red and green together give 225,930 and are.
bool IsLight(Rgb c) { return 299 * c.r + 587 * c.g + 114 * c.b > 150'000; }

QColor ColourOf(Rgb c) { return QColor(c.r, c.g, c.b); }

std::int64_t TickStep(double range, int wanted) {
  // At least 1, so steps are whole numbers. A range of 1150 over 6 is 191.7, the power is 100, and
  // 2 is the first factor to reach it, giving 200.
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

QColor FadedColour(const QColor& c) {
  const auto fade = [](int v) { return static_cast<int>(255 - kFadedShare * (255 - v) + 0.5); };
  return QColor(fade(c.red()), fade(c.green()), fade(c.blue()));
}

namespace {

QColor Shown(const QColor& c, bool faded) { return faded ? FadedColour(c) : c; }

QPen ThinPen(const QColor& c) {
  QPen pen(c, 1);
  // Stays one pixel wide whatever the painter's scale.
  pen.setCosmetic(true);
  return pen;
}

}  // namespace

void DrawStroke(QPainter& painter, const QPolygonF& line, Rgb colour, double width, bool faded) {
  if (IsLight(colour)) {
    painter.setPen(
        QPen(Shown(kPlotEdge, faded), width + 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
  }
  painter.setPen(
      QPen(Shown(ColourOf(colour), faded), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(line);
}

void DrawThinStroke(QPainter& painter, const QPolygonF& line, Rgb colour, bool faded) {
  // Unsmoothed, so that the line's pixels are its colour.
  const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (IsLight(colour)) {
    painter.setPen(ThinPen(Shown(kPlotEdge, faded)));
    // The edge goes 1.5 pixels above and below, just outside the coloured pair at 0.5, and is
    // painted first.
    painter.drawPolyline(line.translated(0, -1.5));
    painter.drawPolyline(line.translated(0, 1.5));
  }
  painter.setPen(ThinPen(Shown(ColourOf(colour), faded)));
  painter.drawPolyline(line.translated(0, -0.5));
  painter.drawPolyline(line.translated(0, 0.5));
  painter.setRenderHint(QPainter::Antialiasing, smooth);
}

}  // namespace kestrava
