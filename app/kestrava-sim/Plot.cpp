#include "Plot.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "DigitGrouping.h"
#include "Legend.h"
#include "PlotStyle.h"

namespace kestrava::simcli {
namespace {

// Chart area inside the picture; the legend sits to its right.
constexpr int kLeft = 120;
constexpr int kTop = 78;
constexpr int kRight = kLeft + kPlotColumns;
constexpr int kBottom = kPlotHeight - 84;
constexpr int kLegendLeft = kRight + 36;
constexpr int kLegendRow = 34;

// Maps generations and counts onto the chart area.
struct Axes {
  std::int64_t generations;
  std::int64_t countTop;

  double X(double generation) const {
    const double span = static_cast<double>(std::max<std::int64_t>(generations, 2) - 1);
    return kLeft + (generation - 1) / span * (kRight - kLeft);
  }
  double Y(double count) const {
    return kBottom - count / static_cast<double>(countTop) * (kBottom - kTop);
  }
};

// One faction's line: a point per generation, or where a pixel column holds many
// generations, a stroke from their least to their most count.
QPolygonF FactionLine(const CensusSeries& series, const Axes& axes, std::size_t k) {
  QPolygonF line;
  for (const CensusSeries::Column& c : series.Columns()) {
    const double x = axes.X(0.5 * static_cast<double>(c.firstGeneration + c.lastGeneration));
    line << QPointF(x, axes.Y(c.first[k]));
    if (c.firstGeneration != c.lastGeneration) {
      const bool rising = c.first[k] <= c.last[k];
      line << QPointF(x, axes.Y(rising ? c.least[k] : c.most[k]));
      line << QPointF(x, axes.Y(rising ? c.most[k] : c.least[k]));
      line << QPointF(x, axes.Y(c.last[k]));
    }
  }
  if (line.size() == 1) line << line.front() + QPointF(0.01, 0);  // a lone point still shows
  return line;
}

void DrawAxes(QPainter& painter, const Axes& axes, const QString& family) {
  painter.setFont(FontOf(family, 14));
  const QFontMetrics metrics = painter.fontMetrics();

  const std::int64_t countStep = TickStep(static_cast<double>(axes.countTop), 6);
  for (std::int64_t v = 0; v <= axes.countTop; v += countStep) {
    const double y = axes.Y(static_cast<double>(v));
    painter.setPen(QPen(kPlotGrid, 1));
    painter.drawLine(QPointF(kLeft, y), QPointF(kRight, y));
    painter.setPen(QPen(kPlotInk, 1));
    painter.drawLine(QPointF(kLeft - 6, y), QPointF(kLeft, y));
    const QString label = QString::fromStdString(GroupDigits(v));
    painter.drawText(QRectF(0, y - 10, kLeft - 12, 20), Qt::AlignRight | Qt::AlignVCenter, label);
  }

  const std::int64_t last = std::max<std::int64_t>(axes.generations, 1);
  const std::int64_t generationStep = TickStep(static_cast<double>(last), 8);
  std::vector<std::int64_t> ticks{1};
  for (std::int64_t g = generationStep; g <= last; g += generationStep) {
    if (g > 1) ticks.push_back(g);
  }
  for (const std::int64_t g : ticks) {
    const double x = axes.X(static_cast<double>(g));
    painter.setPen(QPen(kPlotGrid, 1));
    painter.drawLine(QPointF(x, kTop), QPointF(x, kBottom));
    painter.setPen(QPen(kPlotInk, 1));
    painter.drawLine(QPointF(x, kBottom), QPointF(x, kBottom + 6));
    const QString label = QString::fromStdString(GroupDigits(g));
    const double half = metrics.horizontalAdvance(label) / 2.0 + 4;
    painter.drawText(QRectF(x - half, kBottom + 8, 2 * half, 20), Qt::AlignCenter, label);
  }

  painter.setPen(QPen(kPlotInk, 1.5));
  painter.drawLine(QPointF(kLeft, kTop), QPointF(kLeft, kBottom));
  painter.drawLine(QPointF(kLeft, kBottom), QPointF(kRight, kBottom));

  painter.setFont(FontOf(family, 16));
  painter.drawText(QRectF(kLeft, kBottom + 36, kRight - kLeft, 24), Qt::AlignCenter, "generation");
  painter.save();
  painter.translate(28, (kTop + kBottom) / 2.0);
  painter.rotate(-90);
  painter.drawText(QRectF(-200, -12, 400, 24), Qt::AlignCenter, "pixels (census)");
  painter.restore();
}

void DrawLegend(QPainter& painter, const CensusSeries& series, const QString& family) {
  const Census* last = series.Columns().empty() ? nullptr : &series.Columns().back().last;
  painter.setPen(kPlotInk);
  painter.setFont(FontOf(family, 13));
  painter.drawText(QRectF(kLegendLeft, kTop - 26, kPlotWidth - kLegendLeft - 16, 20),
                   Qt::AlignRight | Qt::AlignVCenter, "count in the last generation");
  painter.setFont(FontOf(family, 16));
  for (const Faction& f : kFactions) {
    const double y = kTop + (f.number - 0.5) * kLegendRow;
    DrawStroke(painter, QPolygonF({QPointF(kLegendLeft, y), QPointF(kLegendLeft + 26, y)}),
               f.colour, 4);
    painter.setPen(kPlotInk);
    const QRectF row(kLegendLeft + 36, y - kLegendRow / 2.0, kPlotWidth - kLegendLeft - 52,
                     kLegendRow);
    painter.drawText(
        row, Qt::AlignLeft | Qt::AlignVCenter,
        QString("%1  %2")
            .arg(f.number, 2)
            .arg(QString::fromUtf8(f.caption.data(), static_cast<qsizetype>(f.caption.size()))));
    if (last != nullptr) {
      painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdString(GroupDigits((*last)[f.number - 1])));
    }
  }
}

}  // namespace

QImage DrawCensusPlot(const CensusSeries& series, const PlotTitle& title) {
  QImage image = BlankChart();
  QPainter painter(&image);
  SmoothPainting(painter);
  const QString family = JapaneseFamily();
  DrawHeading(painter, family, kLeft, PlotHeading(title));

  const std::int64_t peak = std::max<std::int64_t>(series.Peak(), 1);
  const std::int64_t step = TickStep(static_cast<double>(peak), 6);
  const Axes axes{series.Generations(), (peak + step - 1) / step * step};
  DrawAxes(painter, axes, family);

  if (series.Columns().empty()) {
    painter.setFont(FontOf(family, 18));
    painter.drawText(QRectF(kLeft, kTop, kRight - kLeft, kBottom - kTop), Qt::AlignCenter,
                     "no generations were run");
  }
  painter.setClipRect(QRectF(kLeft - 4, kTop - 4, kRight - kLeft + 8, kBottom - kTop + 8));
  // Faction 1 last, so the capital's line is on top.
  for (auto f = kFactions.rbegin(); f != kFactions.rend(); ++f) {
    if (series.Columns().empty()) break;
    DrawStroke(painter, FactionLine(series, axes, static_cast<std::size_t>(f->number - 1)),
               f->colour, 2);
  }
  painter.setClipping(false);
  DrawLegend(painter, series, family);
  return image;
}

}  // namespace kestrava::simcli
