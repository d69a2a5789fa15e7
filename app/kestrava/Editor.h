#pragma once

#include <optional>

#include "Brush.h"
#include "EditHistory.h"
#include "Stroke.h"
#include "World.h"

namespace kestrava {

// The player's edits of one world: the stroke being drawn, whose covered pixels queue here
// until ApplyPending writes them between generations, and the undo and redo lists. A front end
// calls ApplyPending before every generation (and whenever it wants a stopped world to show the
// brush), so the same strokes at the same generations give the same world.
class Editor {
 public:
  // A press of `brush` at `p` on `world`'s map; ends any stroke before it.
  void Press(const Brush& brush, int size, MapPoint p, const World& world);
  void MoveTo(MapPoint p);
  // The button is up: the stroke ends once its last pixels are applied.
  void Release();
  bool Stroking() const { return stroke_.has_value() && !released_; }

  // Writes what strokes covered since the last call, leaving out pixels that already have
  // the brush's colour. True when anything was written.
  bool ApplyPending(World& world);

  // Pending pixels are applied first, then the latest entry is undone or redone; the stroke
  // in progress, if any, ends there.
  // The whole world that came back, or null after a stroke's undo or redo.
  const WorldSnapshot* Undo(World& world);
  const WorldSnapshot* Redo(World& world);
  // An open or a restart, which ends any stroke (its pending pixels are dropped with the
  // world they were meant for).
  void RecordReplace(WorldSnapshot before, WorldSnapshot after);

  const EditHistory& History() const { return history_; }

 private:
  std::optional<Stroke> stroke_;
  bool released_ = false;
  EditHistory history_;
};

}  // namespace kestrava
