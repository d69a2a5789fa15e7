#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PlotModule.h"

namespace kestrava::simcli {

// The charts, drawn by the module that holds Qt's GUI side (PlotModule.h), which the first
// Plotter loads. One is made before a run, so that a missing module fails at once and not
// after a long run. Errors are IoError.
class Plotter {
 public:
  Plotter();
  ~Plotter();
  Plotter(const Plotter&) = delete;
  Plotter& operator=(const Plotter&) = delete;

  std::vector<std::uint8_t> CensusPng(const CensusSeries& series, const PlotTitle& title) const {
    return entry_->censusPng(series, title);
  }
  std::vector<std::uint8_t> TournamentPng(const Tally& tally, const TournamentKind& kind,
                                          const std::string& map) const {
    return entry_->tournamentPng(tally, kind, map);
  }

 private:
  const PlotEntry* entry_;
};

}  // namespace kestrava::simcli
