#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "Raster.h"
#include "RunState.h"
#include "World.h"

namespace kestrava {

// Where a world began, for a front end's restart: its first map and state, and whether the
// first generation runs again after a restart (the start-up's does).
struct WorldOrigin {
  Raster map;
  RunState state;
  bool runsFirst = false;
};

struct SavedHistory;  // a front end's story of a world (HistoryChunk.h), kept here unread

// A whole world: what an open or a restart replaces. The origin is shared by the snapshots of
// one world's run, so it costs one map however many entries name it. The story is how the
// world came to be, so that a world brought back by undo or redo can be gone back through.
struct WorldSnapshot {
  Raster map;
  RunState state;
  std::shared_ptr<const WorldOrigin> origin;
  std::shared_ptr<const SavedHistory> story;

  static WorldSnapshot Of(const World& world) { return {world.Map(), world.State(), {}, {}}; }
};

// The undo and redo lists of the player's edits. A stroke keeps only the pixels it changed,
// with the colours they had; an open or a restart keeps the worlds before and after. Undo and
// redo go through World, so the sweeper is told and the result is as exact as any other edit.
class EditHistory {
 public:
  // A new stroke painting `colour` on a map `mapWidth` pixels wide; it becomes an entry with
  // its first change and ends at the next Begin, Undo, Redo or Replace.
  void BeginStroke(Rgb colour, int mapWidth);
  // The colours that the open stroke's writes replaced, as World::Paint gives them back. Each
  // pixel at most once a stroke.
  void AddToStroke(std::span<const PixelWrite> before);
  // An open or a restart.
  void AddReplace(WorldSnapshot before, WorldSnapshot after);

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Puts back the world as it was before the latest entry (strokes: their pixels' colours).
  // The whole world brought back (an open or a restart undone or redone), or null.
  const WorldSnapshot* Undo(World& world);
  const WorldSnapshot* Redo(World& world);

  // Bytes held by both lists' entries.
  std::size_t MemoryBytes() const;

 private:
  struct ChangedPixel {
    std::uint32_t index;  // y * width + x
    Rgb before;
  };
  struct StrokeEntry {
    Rgb colour;
    int width;
    std::vector<ChangedPixel> pixels;
  };
  struct ReplaceEntry {
    WorldSnapshot before;
    WorldSnapshot after;
  };
  // Worlds on the heap, so that the many strokes' entries stay small.
  using Entry = std::variant<StrokeEntry, std::unique_ptr<ReplaceEntry>>;

  void Push(Entry entry);
  const WorldSnapshot* Take(std::vector<Entry>& from, std::vector<Entry>& to, World& world,
                            bool backward);
  void CloseStroke();

  std::vector<Entry> undo_;
  std::vector<Entry> redo_;
  bool strokeOpen_ = false;  // the latest entry still grows
  StrokeEntry pending_;      // the stroke begun, until its first change
};

}  // namespace kestrava
