#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CommandLine.h"
#include "RunState.h"
#include "Sweep.h"

namespace kestrava {

// What both programs take to set up a world: the map, the seed and the switches.
struct WorldOptions {
  std::optional<std::string> mapFile;  // absent: the program's own world map
  std::optional<std::uint32_t> seed;   // absent: from the clock (or from a save)
  Switches switches;
  // Whether the switches were given, so that a save's own switches apply otherwise.
  bool doubleGiven = false;
  bool favourGiven = false;
  bool pictureOnly = false;  // a save given as the map opens as its picture alone
  bool help = false;
};

// The rows --map, --seed, --double and --favour, filling `world`; each program puts its own
// rows after these and HelpRow last.
OptionTable WorldOptionRows(WorldOptions& world);
OptionRow HelpRow(bool& help);

// Where a run begins: a save's state (if the map was one) with the options given on top of
// it; from a plain map, generation 0 with the given seed or `clockSeed`.
RunState StartingState(const WorldOptions& options, const std::optional<RunState>& saved,
                       std::uint32_t clockSeed);

}  // namespace kestrava
