#pragma once

#include <cstdint>
#include <string>

#include "CensusSeries.h"
#include "Sweep.h"

namespace kestrava::simcli {

inline constexpr int kPlotWidth = 1600;
inline constexpr int kPlotHeight = 900;

struct PlotTitle {
  std::string map;  // the map's file name, or a description of the built-in one
  std::uint32_t seed = 0;
  std::int64_t generations = 0;
  Switches switches;
};

// "double move: 1, 14  ·  favouritism off", as chart headings name the switches.
std::string SwitchesHeading(const Switches& switches);

// The chart's heading: map, seed, generations and switches in one line.
std::string PlotHeading(const PlotTitle& title);

}  // namespace kestrava::simcli
