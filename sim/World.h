#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Colour.h"
#include "Random.h"
#include "Raster.h"
#include "RunState.h"
#include "Sweep.h"

namespace kestrava {

// One pixel set from outside a sweep: a stroke is a list of these.
struct PixelWrite {
  int x = 0;
  int y = 0;
  Rgb colour;

  friend bool operator==(const PixelWrite&, const PixelWrite&) = default;
};

// A change made to a world between its generations. `generation` is the count of generations
// run when it was made, so it takes effect from generation `generation + 1` on.
struct WorldChange {
  enum class Kind {
    Replaced,  // another raster and state took the world's place (an open, a restart)
    Switches,  // the switches differ from the last generation's
    Pixels,    // pixels were painted
  };
  Kind kind;
  std::int64_t generation;
  std::span<const PixelWrite> pixels;  // for Pixels: the new colours, in the order written
};

// Everything one game needs: the raster, the sweeper that keeps state between its
// generations, the generator, the generation count, the census phase, the latest census and
// the switches. Every front end drives one; none holds a sweeper or counts to the census
// itself. Every change from outside a sweep goes through here, so the sweeper is always told.
class World {
 public:
  explicit World(SweepKind sweep = SweepKind::Fast, DrawsMadeOn drawsOn = DrawsMadeOn::SweepThread);
  World(Raster map, const RunState& state, SweepKind sweep = SweepKind::Fast,
        DrawsMadeOn drawsOn = DrawsMadeOn::SweepThread);

  // Runs one generation with the current switches. True when this generation is the census's:
  // every eleventh, counted by the census phase.
  bool Step();

  const Raster& Map() const { return map_; }
  const RandomSource& Generator() const { return random_; }
  std::int64_t Generation() const { return generation_; }
  int CensusPhase() const { return censusPhase_; }
  const Switches& CurrentSwitches() const { return switches_; }
  // The census of the last generation run, all zero before the first.
  const Census& LatestCensus() const { return census_; }

  // What a save keeps, and what builds the same world again.
  RunState State() const;

  // Another raster and state in the world's place, with the census of its last generation
  // (zero for a world that has run none here). The copy reuses the raster's storage where the
  // size is the same (a tournament thread's next world).
  void Replace(const Raster& map, const RunState& state, const Census& latest = {});
  void Replace(Raster&& map, const RunState& state, const Census& latest = {});
  // The switches from the next generation on; a change only when they differ.
  void SetSwitches(const Switches& switches);
  // Paints pixels, in order; writes outside the raster are faults. Gives back the colours
  // the pixels had, in the same order, so that applying them in reverse undoes the stroke.
  std::vector<PixelWrite> Paint(std::span<const PixelWrite> writes);

  // Told of every change from outside a generation (the seam for a history); one observer.
  void SetObserver(std::function<void(const WorldChange&)> observer) {
    observer_ = std::move(observer);
  }

 private:
  static void CheckState(const RunState& state);
  void Replaced(const RunState& state, const Census& latest);
  void Report(WorldChange::Kind kind, std::span<const PixelWrite> pixels = {});

  Raster map_;
  std::unique_ptr<Sweeper> sweeper_;
  RandomSource random_;
  std::int64_t generation_ = 0;
  int censusPhase_ = 0;
  Census census_{};
  Switches switches_;
  std::function<void(const WorldChange&)> observer_;
};

}  // namespace kestrava
