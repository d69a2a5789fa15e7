#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "RunState.h"
#include "Tournament.h"
#include "WorldOptions.h"

namespace kestrava::simcli {

using kestrava::UsageError;

// The most generations one run goes.
inline constexpr std::int64_t kMaxGenerations = std::numeric_limits<std::int32_t>::max();

struct Options : WorldOptions {
  std::int64_t generations = 110;
  SweepKind sweep = SweepKind::Fast;
  std::optional<int> threads;  // one world's: 2 makes the draws beside the sweep
  std::optional<std::string> outFile;
  std::optional<std::string> censusFile;
  std::optional<std::string> plotFile;     // a PNG line chart of the census
  std::optional<std::string> snapshotDir;  // --frames: the raster every `every` generations as PNGs
  std::int64_t every = kCensusPeriod;      // the window's census rhythm
  std::optional<std::string> replayFile;   // a save whose game is played again and checked
  std::optional<std::string> gifFile;      // an animation: the raster every `every` generations
  int gifScale = 1;                        // screen pixels per map pixel, each way
  bool gifScaleGiven = false;
  bool everyGiven = false;
  bool generationsGiven = false;
  std::optional<SeedRange> seeds;          // a tournament: one world per seed
  std::optional<int> jobs;                 // absent: a thread per processor
  std::optional<std::string> summaryFile;  // a tournament's CSV, a row per world
  std::vector<std::string> tallyFiles;     // summaries to tally instead of playing
  bool quiet = false;
};

// The program's options, one row each, filling `options`; the parser, the usage text and the
// README's option list all follow it.
OptionTable OptionRows(Options& options);

Options ParseOptions(const std::vector<std::string>& args);

const std::string& UsageText();

}  // namespace kestrava::simcli
