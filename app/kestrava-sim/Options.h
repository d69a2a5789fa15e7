#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Sweep.h"
#include "Tournament.h"

namespace kestrava::simcli {

// A command line that cannot be run; exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::optional<std::string> mapFile;  // absent: the program's own world map
  std::optional<std::uint32_t> seed;   // absent: from the clock
  std::int64_t generations = 110;
  bool generationsGiven = false;
  Switches switches;
  std::optional<std::string> outFile;
  std::optional<std::string> censusFile;
  std::optional<std::string> plotFile;     // a PNG line chart of the census
  std::optional<std::string> framesDir;    // the raster every `every` generations as PNGs
  std::int64_t every = 11;                 // the window's census rhythm
  std::optional<SeedRange> seeds;          // a tournament: one world per seed
  std::optional<int> jobs;                 // absent: a thread per processor
  std::optional<std::string> summaryFile;  // a tournament's CSV, a row per world
  std::vector<std::string> tallyFiles;     // summaries to tally instead of playing
  bool quiet = false;
  bool help = false;
};

Options ParseOptions(const std::vector<std::string>& args);

const char* UsageText();

}  // namespace kestrava::simcli
