/*
 * Runs a game's generations and takes in the changes made between them. Step sweeps the raster in
 * place and moves both counters; Replace, SetSwitches and Paint alter the state first and then
 * report to the observer, which therefore sees the world as changed. Where pixels may differ, the
 * sweeper is told before the report and so before the next sweep.
 */
#include "World.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrava {

World::World(SweepKind sweep, DrawsMadeOn drawsOn) : sweeper_(MakeSweeper(sweep, drawsOn)) {}

World::World(Raster map, const RunState& state, SweepKind sweep, DrawsMadeOn drawsOn)
    : World(sweep, drawsOn) {
  Replace(std::move(map), state);
}

bool World::Step() {
  // Thrown before the sweep, so the world stays as it was.
  if (generation_ == std::numeric_limits<std::int64_t>::max())
    throw std::overflow_error("the generation count is at its largest, " +
                              std::to_string(generation_) +
                              "; no further generation can be counted");
  census_ = sweeper_->Sweep(map_, random_, switches_);
  ++generation_;
  // Phase 10 becomes 11, which is kCensusPeriod: it goes back to 0 and this generation shows the
  // census. From phase 0 that is the eleventh step.
  if (++censusPhase_ < kCensusPeriod) return false;
  censusPhase_ = 0;
  return true;
}

RunState World::State() const {
  return RunState{random_.Seed(), generation_, censusPhase_, switches_};
}

void World::Replace(const Raster& map, const RunState& state, const Census& latest) {
  // A refused state throws here, while the old raster is still in place.
  CheckState(state);
  map_ = map;
  Replaced(state, latest);
}

void World::Replace(Raster&& map, const RunState& state, const Census& latest) {
  CheckState(state);
  map_ = std::move(map);
  Replaced(state, latest);
}

void World::CheckState(const RunState& state) {
  if (state.generation < 0)
    throw std::invalid_argument("generation " + std::to_string(state.generation) + " is below 0");
  if (state.censusPhase < 0 || state.censusPhase >= kCensusPeriod)
    throw std::invalid_argument("census phase " + std::to_string(state.censusPhase) +
                                " is outside 0 to " + std::to_string(kCensusPeriod - 1));
}

void World::Replaced(const RunState& state, const Census& latest) {
  sweeper_->RasterChanged();
  random_.SetSeed(state.generator);
  generation_ = state.generation;
  censusPhase_ = state.censusPhase;
  switches_ = state.switches;
  census_ = latest;
  // Comes last: the report carries generation_, which has to be the new state's by then.
  Report(WorldChange::Kind::Replaced);
}

void World::SetSwitches(const Switches& switches) {
  if (switches == switches_) return;
  switches_ = switches;
  Report(WorldChange::Kind::Switches);
}

std::vector<PixelWrite> World::Paint(std::span<const PixelWrite> writes) {
  std::vector<PixelWrite> before;
  before.reserve(writes.size());
  // Checks the whole list first, so a write outside the map throws before a pixel has changed.
  for (const PixelWrite& w : writes) {
    if (w.x < 0 || w.y < 0 || w.x >= map_.Width() || w.y >= map_.Height())
      throw std::out_of_range("pixel (" + std::to_string(w.x) + ", " + std::to_string(w.y) +
                              ") is outside the " + std::to_string(map_.Width()) + " x " +
                              std::to_string(map_.Height()) + " map");
  }
  for (const PixelWrite& w : writes) {
    // A pixel written twice is recorded twice: red and then blue over white gives white, red, and
    // putting these back in reverse ends on white.
    before.push_back({w.x, w.y, map_.Pixel(w.x, w.y)});
    map_.SetPixel(w.x, w.y, w.colour);
  }
  if (!writes.empty()) {
    sweeper_->RasterChanged();
    Report(WorldChange::Kind::Pixels, writes);
  }
  return before;
}

void World::Report(WorldChange::Kind kind, std::span<const PixelWrite> pixels) {
  if (observer_) observer_(WorldChange{kind, generation_, pixels});
}

}  // namespace kestrava
