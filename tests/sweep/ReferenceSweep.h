#pragma once

#include "Random.h"
#include "Raster.h"
#include "Sweep.h"

namespace kestrava::reference {

// The sweep written straight from the rules, one colour test at a time, with no shortcut.
// The fast sweep must agree with it on every raster, census and generator state.
Census ReferenceSweepGeneration(Raster& map, RandomSource& random, const Switches& switches);

}  // namespace kestrava::reference
