/*
 * Draws the census chart into an image in memory: a white page, then a heading, then the chart
 * inside a fixed layout. Both axes are scaled from the series itself, by its generation count and
 * its peak.
 */
#include "Plot.h"

#include <QPainter>

#include "CensusChartDrawing.h"
#include "ChartStyle.h"
#include "JapaneseFont.h"
#include "PlotPage.h"

namespace kestrava::simcli {
namespace {

// Chart area inside the picture; the legend sits to its right.
constexpr int kLeft = 120;
constexpr int kTop = 78;
constexpr int kRight = kLeft + kPlotColumns;
constexpr int kBottom = kPlotHeight - 84;
constexpr int kLegendLeft = kRight + 36;

constexpr CensusChartLayout kLayout{kLeft,           kTop, kRight, kBottom, kLegendLeft,
                                    kPlotWidth - 16, 34,   28};

}  // namespace

QImage DrawCensusPlot(const CensusSeries& series, const PlotTitle& title) {
  QImage image = BlankChart();
  QPainter painter(&image);
  SmoothPainting(painter);
  const QString family = JapaneseFamily();
  DrawHeading(painter, family, kLeft, PlotHeading(title));
  const CensusChartAxes axes(kLayout, series.Generations(), series.Peak());
  // An empty series has no last column, and back() on it would be undefined, so a null pointer
  // stands for "no counts". Otherwise this points into the caller's series and holds only as long
  // as that does.
  const Census* last = series.Columns().empty() ? nullptr : &series.Columns().back().last;
  const CensusChartTexts texts{"generation", "pixels (census)", "count in the last generation",
                               "no generations were run"};
  DrawCensusChart(painter, series, axes, {series.Generations(), 0, last, {}}, texts, family);
  return image;
}

}  // namespace kestrava::simcli
