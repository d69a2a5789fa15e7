#pragma once

#include <QImage>

#include "CensusSeries.h"
#include "PlotTitle.h"

namespace kestrava::simcli {

// A line chart of every faction's census over the run, with a legend of the captions and
// their last counts. Needs a QGuiApplication (OffscreenGui) for its text.
QImage DrawCensusPlot(const CensusSeries& series, const PlotTitle& title);

}  // namespace kestrava::simcli
