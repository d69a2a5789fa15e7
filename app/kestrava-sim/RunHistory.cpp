/*
 * Either continues the history of a loaded save or starts a new one from the present state and
 * map, then adds marks at a fixed spacing of generations.
 */
#include "RunHistory.h"

namespace kestrava::simcli {

RunHistory::RunHistory(const MapOrSave& loaded, const RunState& begin, const Raster& builtInMap) {
  if (loaded.state && loaded.history && loaded.state->generator == begin.generator) {
    history_ = *loaded.history;
    // Without this entry a replay would go on with the save's old switches.
    if (begin.switches != loaded.state->switches) {
      RecordedChange change;
      change.generation = begin.generation;
      change.kind = WorldChange::Kind::Switches;
      change.switches = begin.switches;
      history_.changes.push_back(std::move(change));
    }
    return;
  }
  history_.startState = begin;
  if (loaded.map == builtInMap) {
    history_.builtInMap = FingerprintOf(builtInMap);
  } else {
    history_.startMap = loaded.map;
  }
}

void RunHistory::After(const World& world) {
  if (world.Generation() % kHistoryMarkSpacing == 0) history_.marks.push_back(MarkOf(world));
}

}  // namespace kestrava::simcli
