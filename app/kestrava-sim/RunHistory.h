#pragma once

#include "HistoryChunk.h"
#include "Raster.h"
#include "RunState.h"
#include "SaveFile.h"
#include "World.h"

namespace kestrava::simcli {

// The history a run's save carries. A run from a plain map begins one there. A run that goes
// on from a save with a history carries it on, so that a replay goes from the game's first
// generation; switches given anew are a change at the save's generation. A new seed is no
// change a history records, so with one (or from a save without a history) the story begins
// again at the save's picture.
class RunHistory {
 public:
  // `loaded` is what the run began from and `begin` the state it began in. A game that began
  // on `builtInMap` names it instead of storing it.
  RunHistory(const MapOrSave& loaded, const RunState& begin, const Raster& builtInMap);

  // After each generation: the mark, where one is due.
  void After(const World& world);

  const SavedHistory& History() const { return history_; }

 private:
  SavedHistory history_;
};

}  // namespace kestrava::simcli
