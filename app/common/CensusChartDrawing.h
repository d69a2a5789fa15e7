#pragma once

#include <QPainter>
#include <QString>
#include <cstdint>
#include <optional>

#include "CensusSeries.h"

namespace kestrava {

// Where a census chart's parts lie in its picture, and how large its text is.
struct CensusChartLayout {
  double left = 0, top = 0, right = 0, bottom = 0;  // the lines' area
  double legendLeft = 0, legendRight = 0, legendRow = 0;
  double pixelsLabelX = 0;  // the middle of the count axis's label, turned upright
  int tickPixels = 14;
  int labelPixels = 16;
  int legendPixels = 16;
  int legendHeadingPixels = 13;
};

// The words a chart writes; each program gives them in its own language.
struct CensusChartTexts {
  QString generation;
  QString pixels;
  QString legendHeading;
  QString none;  // in place of the lines when there are none
};

// What is drawn: the series' generations 1 to `generations`, labelled as `labelOffset` later
// (a story that began at generation 500 labels its first 501), the counts the legend shows,
// and the generation after which the lines are drawn faded. A chart drawn every frame draws
// its lines thin (DrawThinStroke).
struct CensusChartView {
  std::int64_t generations = 0;
  std::int64_t labelOffset = 0;
  const Census* legendCounts = nullptr;
  std::optional<std::int64_t> fadedAfter;
  bool everyFrame = false;
};

// Maps the series' generations and counts onto the chart area, and back.
struct CensusChartAxes {
  CensusChartAxes(const CensusChartLayout& layout, std::int64_t generations, std::int32_t peak);

  double X(double generation) const;
  double Y(double count) const;
  // The series' generation nearest to `x`, within 1 to `generations`.
  std::int64_t GenerationAt(double x) const;

  CensusChartLayout layout;
  std::int64_t generations;
  std::int64_t countTop;
};

// A line chart of every faction's census, with a legend of the captions and the view's
// counts. Faction 1's line is drawn last, on top.
void DrawCensusChart(QPainter& painter, const CensusSeries& series, const CensusChartAxes& axes,
                     const CensusChartView& view, const CensusChartTexts& texts,
                     const QString& family);

}  // namespace kestrava
