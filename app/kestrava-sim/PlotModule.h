#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CensusSeries.h"
#include "PlotTitle.h"
#include "TournamentStats.h"
#include "TournamentSummary.h"

namespace kestrava::simcli {

// What the charts' module gives the simulator: the charts need Qt's GUI side, which the
// simulator loads only when a chart is asked for (loading Qt is most of a short run's time).
// The module and the program come from one build; `version` keeps a stray module out.
struct PlotEntry {
  const char* version;
  // Starts the offscreen GUI the charts draw their text with, until stopGui.
  void (*startGui)();
  void (*stopGui)();
  // The charts as PNG files; they throw as any code here does.
  std::vector<std::uint8_t> (*censusPng)(const CensusSeries& series, const PlotTitle& title);
  std::vector<std::uint8_t> (*tournamentPng)(const Tally& tally, const TournamentKind& kind,
                                             const std::string& map);
};

}  // namespace kestrava::simcli

// The module's one exported symbol.
extern "C" const kestrava::simcli::PlotEntry* kestrava_plot_entry();
