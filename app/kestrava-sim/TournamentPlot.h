#pragma once

#include <QImage>
#include <string>

#include "TournamentStats.h"
#include "TournamentSummary.h"

namespace kestrava::simcli {

// The chart's heading: map, worlds, generations and switches in one line.
std::string TournamentPlotHeading(const std::string& map, const Tally& tally,
                                  const TournamentKind& kind);

// A row per faction: how its final pixels spread over the worlds, as bars in its colour with
// its mean marked, and beside it the share of worlds it led with its 95 % interval and the
// share in which it died out. `tally` must keep its counts. Needs a QGuiApplication.
QImage DrawTournamentPlot(const Tally& tally, const TournamentKind& kind, const std::string& map);

}  // namespace kestrava::simcli
