#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Legend.h"
#include "Random.h"
#include "Raster.h"

namespace kestrava {

// The player's switches, read once per generation: clicks land between generations.
struct Switches {
  std::array<bool, kFactionCount> doubleMove{};  // index k - 1 for faction k
  bool favour = false;                           // the wanderer paints the capital's colour

  friend bool operator==(const Switches&, const Switches&) = default;
};

// Pixels of each faction met by one sweep, index k - 1 for faction k.
using Census = std::array<std::int32_t, kFactionCount>;

// One generation: visits rows 1 to H - 2 in reading order, in place, letting every faction
// pixel and the wanderer spread as the sweep reaches them, and counts the factions met.
// Neighbours outside the raster count as blocked.
//
// Two sweepers give the same raster, census and generator state:
// - Plain (PlainSweep.cpp): the rules written out one colour test at a time. Read it first.
// - Fast (FastSweep.cpp): keeps a class byte per pixel between generations and computes the
//   generator's draws ahead, on its own thread or on one beside it (DrawThread.h); checked
//   against the plain one by tests/sweep.
enum class SweepKind { Plain, Fast };

// Owns whatever a sweep keeps between generations. One per world: not shared between
// threads or between rasters that are swept in turn.
class Sweeper {
 public:
  Sweeper() = default;
  Sweeper(const Sweeper&) = delete;
  Sweeper& operator=(const Sweeper&) = delete;
  virtual ~Sweeper() = default;

  virtual Census Sweep(Raster& map, RandomSource& random, const Switches& switches) = 0;

  // To be called after anything but Sweep changed the raster, or another raster took its
  // place (a map loaded or opened, a restart, a painted pixel): until then a sweeper may take
  // the raster to be as its last sweep left it. A raster of another size without this call
  // is a fault, caught in debug builds.
  virtual void RasterChanged() = 0;
};

// Where the fast sweep makes the generator's draws: on the sweep's thread, or on a thread beside
// it, which saves a little time where a core is free and costs more in all (tournaments keep one
// thread per world, so they leave it).
enum class DrawsMadeOn { SweepThread, OwnThread };

std::unique_ptr<Sweeper> MakeSweeper(SweepKind kind = SweepKind::Fast,
                                     DrawsMadeOn drawsOn = DrawsMadeOn::SweepThread);

}  // namespace kestrava
