#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Raster.h"
#include "Sweep.h"

namespace kestrava::simcli {

// The memory one world of `map` takes once it has run a generation: the growth of the
// process's resident memory while one is built and run, and never less than three rasters.
std::uint64_t BytesOfOneWorld(const Raster& map, SweepKind sweep);

// The memory the system says is available (MemAvailable), nullopt where it cannot tell.
std::optional<std::uint64_t> AvailableMemory();

// IoError naming `mapName` when `worlds` worlds at once would not fit in the available memory,
// before any is started; says how many would.
void CheckWorldsFitInMemory(const Raster& map, SweepKind sweep, std::uint64_t worlds,
                            const std::string& mapName);

}  // namespace kestrava::simcli
