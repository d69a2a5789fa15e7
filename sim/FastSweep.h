#pragma once

#include <memory>

#include "ClassMap.h"
#include "DrawAhead.h"
#include "Sweep.h"

namespace kestrava {

// The sweep on a class byte per pixel, kept in step with the raster by its own writes and
// rebuilt only when told the raster changed.
class FastSweeper final : public Sweeper {
 public:
  // `widest` false keeps to the vectors every x86-64 processor has, so that tests on one with
  // AVX2 check both forms.
  explicit FastSweeper(bool widest = true);
  ~FastSweeper() override;

  Census Sweep(Raster& map, RandomSource& random, const Switches& switches) override;
  void RasterChanged() override { stale_ = true; }

 private:
  ClassMap classes_;
  std::unique_ptr<DrawAhead> draws_;  // 64 KiB: kept off the stack
  bool stale_ = true;
  bool widest_;
};

}  // namespace kestrava
