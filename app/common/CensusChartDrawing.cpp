/*
 * Paints a census chart onto a QPainter and maps between chart values and pixels. CensusChartAxes
 * holds the layout and both ranges; its X and Y place the grid, ticks and lines, and GenerationAt
 * turns a pixel back into a generation. DrawCensusChart paints the axes first so that the faction
 * lines lie over the grid, then the lines or a notice when the series is empty, then the legend.
 */
#include "CensusChartDrawing.h"

#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ChartStyle.h"
#include "DigitGrouping.h"
#include "Legend.h"

namespace kestrava {
namespace {

// One faction's line: a point per generation, or where a pixel column holds many
// generations, a stroke from their least to their most count.
QPolygonF FactionLine(const CensusSeries& series, const CensusChartAxes& axes, std::size_t k) {
  QPolygonF line;
  line.reserve(static_cast<qsizetype>(4 * series.Columns().size()));
  // A point where the one before is already adds nothing but drawing time.
  const auto add = [&line](QPointF p) {
    if (line.isEmpty() || line.back() != p) line << p;
  };
  for (const CensusSeries::Column& c : series.Columns()) {
    const double x = axes.X(0.5 * static_cast<double>(c.firstGeneration + c.lastGeneration));
    add(QPointF(x, axes.Y(c.first[k])));
    if (c.firstGeneration != c.lastGeneration) {
      // The four points share one x and make a vertical stroke. Visiting the least count first in
      // a rising column, and the most first in a falling one, keeps the retracing short: first 10,
      // least 5, most 20 and last 15 run 10, 5, 20, 15.
      const bool rising = c.first[k] <= c.last[k];
      add(QPointF(x, axes.Y(rising ? c.least[k] : c.most[k])));
      add(QPointF(x, axes.Y(rising ? c.most[k] : c.least[k])));
      add(QPointF(x, axes.Y(c.last[k])));
    }
  }
  // A polyline of one point has no segment to draw, so a second is put a hundredth of a pixel
  // away; an empty line stays empty.
  if (line.size() == 1) line << line.front() + QPointF(0.01, 0);  // a lone point still shows
  return line;
}

void DrawAxes(QPainter& painter, const CensusChartAxes& axes, const CensusChartView& view,
              const CensusChartTexts& texts, const QString& family) {
  const CensusChartLayout& l = axes.layout;
  painter.setFont(FontOf(family, l.tickPixels));
  const QFontMetrics metrics = painter.fontMetrics();

  // The constructor rounded countTop up to a multiple of this same step, so the last grid line
  // falls on the top edge of the area.
  const std::int64_t countStep = TickStep(static_cast<double>(axes.countTop), 6);
  for (std::int64_t v = 0; v <= axes.countTop; v += countStep) {
    const double y = axes.Y(static_cast<double>(v));
    painter.setPen(QPen(kPlotGrid, 1));
    painter.drawLine(QPointF(l.left, y), QPointF(l.right, y));
    painter.setPen(QPen(kPlotInk, 1));
    painter.drawLine(QPointF(l.left - 6, y), QPointF(l.left, y));
    const QString label = QString::fromStdString(GroupDigits(v));
    painter.drawText(QRectF(0, y - 10, l.left - 12, 20), Qt::AlignRight | Qt::AlignVCenter, label);
  }

  // Ticks at round generations as labelled, and at the first.
  const std::int64_t last = std::max<std::int64_t>(axes.generations, 1);
  const std::int64_t generationStep = TickStep(static_cast<double>(last), 8);
  std::vector<std::int64_t> ticks{1};
  // The first multiple of the step above the offset. With an offset of 500 and a step of 50 it is
  // 550, which is the series' generation 50.
  const std::int64_t firstRound = (view.labelOffset / generationStep + 1) * generationStep;
  for (std::int64_t g = firstRound - view.labelOffset; g <= last; g += generationStep) {
    // Generation 1 already has its tick; with a step of 1 and no offset the loop would add it
    // again.
    if (g > 1) ticks.push_back(g);
  }
  // A story that begins just short of a round generation would print the two labels over
  // each other: the round one then keeps its tick and loses its label.
  double labelsEnd = -1e9;
  for (const std::int64_t g : ticks) {
    const double x = axes.X(static_cast<double>(g));
    painter.setPen(QPen(kPlotGrid, 1));
    painter.drawLine(QPointF(x, l.top), QPointF(x, l.bottom));
    painter.setPen(QPen(kPlotInk, 1));
    painter.drawLine(QPointF(x, l.bottom), QPointF(x, l.bottom + 6));
    const QString label = QString::fromStdString(GroupDigits(g + view.labelOffset));
    const double half = metrics.horizontalAdvance(label) / 2.0 + 4;
    if (x - half < labelsEnd) continue;
    painter.drawText(QRectF(x - half, l.bottom + 8, 2 * half, 20), Qt::AlignCenter, label);
    labelsEnd = x + half;
  }

  painter.setPen(QPen(kPlotInk, 1.5));
  painter.drawLine(QPointF(l.left, l.top), QPointF(l.left, l.bottom));
  painter.drawLine(QPointF(l.left, l.bottom), QPointF(l.right, l.bottom));

  painter.setFont(FontOf(family, l.labelPixels));
  painter.drawText(QRectF(l.left, l.bottom + 36, l.right - l.left, 24), Qt::AlignCenter,
                   texts.generation);
  painter.save();
  painter.translate(l.pixelsLabelX, (l.top + l.bottom) / 2.0);
  painter.rotate(-90);
  painter.drawText(QRectF(-200, -12, 400, 24), Qt::AlignCenter, texts.pixels);
  painter.restore();
}

void DrawLegend(QPainter& painter, const CensusChartLayout& l, const CensusChartView& view,
                const CensusChartTexts& texts, const QString& family) {
  painter.setPen(kPlotInk);
  painter.setFont(FontOf(family, l.legendHeadingPixels));
  painter.drawText(QRectF(l.legendLeft, l.top - 26, l.legendRight - l.legendLeft, 20),
                   Qt::AlignRight | Qt::AlignVCenter, texts.legendHeading);
  painter.setFont(FontOf(family, l.legendPixels));
  for (const Faction& f : kFactions) {
    const double y = l.top + (f.number - 0.5) * l.legendRow;
    DrawStroke(painter, QPolygonF({QPointF(l.legendLeft, y), QPointF(l.legendLeft + 26, y)}),
               f.colour, 4);
    // DrawStroke leaves its own pen set, so the ink is chosen again for each row's text.
    painter.setPen(kPlotInk);
    const QRectF row(l.legendLeft + 36, y - l.legendRow / 2.0, l.legendRight - l.legendLeft - 36,
                     l.legendRow);
    painter.drawText(
        row, Qt::AlignLeft | Qt::AlignVCenter,
        QString("%1  %2")
            .arg(f.number, 2)
            .arg(QString::fromUtf8(f.caption.data(), static_cast<qsizetype>(f.caption.size()))));
    if (view.legendCounts != nullptr) {
      painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdString(GroupDigits((*view.legendCounts)[f.number - 1])));
    }
  }
}

void DrawLines(QPainter& painter, const CensusSeries& series, const CensusChartAxes& axes,
               bool thin, bool faded) {
  // Faction 1 last, so the capital's line is on top.
  for (auto f = kFactions.rbegin(); f != kFactions.rend(); ++f) {
    const QPolygonF line = FactionLine(series, axes, static_cast<std::size_t>(f->number - 1));
    if (thin) {
      DrawThinStroke(painter, line, f->colour, faded);
    } else {
      DrawStroke(painter, line, f->colour, 2, faded);
    }
  }
}

}  // namespace

CensusChartAxes::CensusChartAxes(const CensusChartLayout& l, std::int64_t g, std::int32_t peak)
    : layout(l), generations(g) {
  // At least 1, because Y divides by countTop and a series without counts has a peak of 0. The
  // rounding up is in whole numbers: a peak of 1150 gives a step of 200 and (1150 + 199) / 200 *
  // 200 = 1200.
  const std::int64_t top = std::max<std::int64_t>(peak, 1);
  const std::int64_t step = TickStep(static_cast<double>(top), 6);
  countTop = (top + step - 1) / step * step;
}

// Generation 1 lies on the left edge and the last on the right: with 101 generations over 1000
// pixels, generation 51 is 500 pixels in. The span is at least 1, so a run of 0 or 1 generations
// doesn't divide by zero.
double CensusChartAxes::X(double generation) const {
  const double span = static_cast<double>(std::max<std::int64_t>(generations, 2) - 1);
  return layout.left + (generation - 1) / span * (layout.right - layout.left);
}

// Painter y grows downwards, so a count of 0 is at the bottom and countTop at the top.
double CensusChartAxes::Y(double count) const {
  return layout.bottom - count / static_cast<double>(countTop) * (layout.bottom - layout.top);
}

// Undoes X with the same span: with 101 generations over 1000 pixels, 504 pixels in gives 51.4, so
// 51. Positions outside the area are clamped to the ends, and an empty run gives 1.
std::int64_t CensusChartAxes::GenerationAt(double x) const {
  const double span = static_cast<double>(std::max<std::int64_t>(generations, 2) - 1);
  const double g = 1 + (x - layout.left) / (layout.right - layout.left) * span;
  return std::clamp<std::int64_t>(std::llround(g), 1, std::max<std::int64_t>(generations, 1));
}

void DrawCensusChart(QPainter& painter, const CensusSeries& series, const CensusChartAxes& axes,
                     const CensusChartView& view, const CensusChartTexts& texts,
                     const QString& family) {
  const CensusChartLayout& l = axes.layout;
  DrawAxes(painter, axes, view, texts, family);
  if (series.Columns().empty()) {
    painter.setFont(FontOf(family, 18));
    painter.drawText(QRectF(l.left, l.top, l.right - l.left, l.bottom - l.top), Qt::AlignCenter,
                     texts.none);
  } else {
    // Reaches 4 pixels beyond the axes so that strokes along an edge aren't cut. Without a faded
    // part the split equals its right side, and the first clip lets the whole area through.
    const QRectF area(l.left - 4, l.top - 4, l.right - l.left + 8, l.bottom - l.top + 8);
    // The part after the faded generation is drawn apart, in faded colours.
    const double split =
        view.fadedAfter ? axes.X(static_cast<double>(*view.fadedAfter)) : l.right + 4;
    painter.save();
    painter.setClipRect(
        area.intersected(QRectF(QPointF(area.left(), area.top()), QPointF(split, area.bottom()))));
    DrawLines(painter, series, axes, view.everyFrame, false);
    painter.restore();
    if (view.fadedAfter) {
      painter.save();
      // The same full lines are drawn again behind the opposite clip, so each carries on through
      // the split without a gap, even where the split falls between two points.
      painter.setClipRect(area.intersected(
          QRectF(QPointF(split, area.top()), QPointF(area.right(), area.bottom()))));
      DrawLines(painter, series, axes, view.everyFrame, true);
      painter.restore();
      painter.setPen(QPen(kPlotInk, 1, Qt::DashLine));
      painter.drawLine(QPointF(split, l.top), QPointF(split, l.bottom));
    }
  }
  // Painted once the clip is restored; under it, parts of the legend beyond the lines' area would
  // be cut off.
  DrawLegend(painter, l, view, texts, family);
}

}  // namespace kestrava
