#pragma once

#include "Raster.h"
#include "Sweep.h"

namespace kestrava {

// Each faction's pixels on the rows a sweep visits (1 to height - 2, every column): the census
// of a run of no generations, and what a sweep reports of a map it leaves unchanged.
Census MapCensus(const Raster& map);

}  // namespace kestrava
