#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Options.h"
#include "Raster.h"

namespace kestrava::simcli {

// The signal that asked the program to stop, or 0 while none has. Polled from every thread.
using SignalQuery = std::function<int()>;

// `--seeds`: one world per seed on `--jobs` threads; the summary CSV, the table on standard
// output and the plot. Returns the exit status: 128 + the signal when one stopped it.
int RunTournamentCommand(const Options& options, const Raster& map, const std::string& mapName,
                         const SignalQuery& interrupt);

// `--tally`: the same table and plot from summaries written earlier. They must be of the
// generations and switches the options give, if they give them, and of `map`, if there is
// one (--map): its fingerprint, and no row counting more pixels than a census of it can.
int RunTallyCommand(const Options& options, const std::optional<Raster>& map);

}  // namespace kestrava::simcli
