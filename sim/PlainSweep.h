#pragma once

#include "Sweep.h"

namespace kestrava {

// The sweep written straight from the rules, one colour test at a time, with no shortcut and
// nothing kept between generations.
class PlainSweeper final : public Sweeper {
 public:
  Census Sweep(Raster& map, RandomSource& random, const Switches& switches) override;
  void RasterChanged() override {}
};

}  // namespace kestrava
