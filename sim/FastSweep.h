#pragma once

#include <array>
#include <memory>

#include "ClassMap.h"
#include "DrawSource.h"
#include "Sweep.h"

namespace kestrava {

// The sweep on a class byte per pixel, kept in step with the raster by its own writes and
// rebuilt only when told the raster changed.
class FastSweeper final : public Sweeper {
 public:
  // The widest vectors the sweep and its draws may use, as far as the processor has them: the
  // narrower forms are there so that tests on a processor with wider vectors check them too.
  // OwnThread makes the draws on a thread beside the sweep's, for when a core is free.
  explicit FastSweeper(DrawAhead::Vectors vectors = DrawAhead::Vectors::Widest,
                       DrawsMadeOn drawsOn = DrawsMadeOn::SweepThread);
  ~FastSweeper() override;

  Census Sweep(Raster& map, RandomSource& random, const Switches& switches) override;
  void RasterChanged() override { stale_ = true; }

 private:
  ClassMap classes_;
  // How many cells of each class the swept rows (all but the first and last) hold.
  std::array<std::int32_t, pixel_class::kCount> swept_{};
  std::unique_ptr<DrawSource> draws_;  // 80 KiB or more: kept off the stack
  bool stale_ = true;
  DrawAhead::Vectors vectors_;
  DrawsMadeOn drawsOn_;
};

}  // namespace kestrava
