/*
 * Press starts a stroke and its undo record together, MoveTo extends it, and ApplyPending carries
 * the covered pixels into the world and their old colours into the history. Release only sets a
 * flag.
 */
#include "Editor.h"

#include <algorithm>
#include <utility>

namespace kestrava {

void Editor::Press(const Brush& brush, int size, MapPoint p, const World& world) {
  stroke_.emplace(brush, size, world.Map().Width(), world.Map().Height());
  released_ = false;
  history_.BeginStroke(brush.colour, world.Map().Width());
  stroke_->MoveTo(p);
}

void Editor::MoveTo(MapPoint p) {
  if (Stroking()) stroke_->MoveTo(p);
}

void Editor::Release() { released_ = true; }

bool Editor::ApplyPending(World& world) {
  if (!stroke_) return false;
  std::vector<PixelWrite> writes = stroke_->TakePending();
  const Raster& map = world.Map();
  // Equal pixels are dropped before Paint, so that the undo entry holds real changes only.
  std::erase_if(writes, [&map](const PixelWrite& w) { return map.Pixel(w.x, w.y) == w.colour; });
  const std::vector<PixelWrite> before = world.Paint(writes);
  history_.AddToStroke(before);
  // A released stroke is dropped only here, after its last pixels were taken.
  if (released_) stroke_.reset();
  return !writes.empty();
}

const WorldSnapshot* Editor::Undo(World& world) {
  // Writes queued pixels first, so they are undone with the rest of their stroke.
  ApplyPending(world);
  stroke_.reset();
  return history_.Undo(world);
}

const WorldSnapshot* Editor::Redo(World& world) {
  ApplyPending(world);
  stroke_.reset();
  return history_.Redo(world);
}

void Editor::RecordReplace(WorldSnapshot before, WorldSnapshot after) {
  stroke_.reset();
  history_.AddReplace(std::move(before), std::move(after));
}

}  // namespace kestrava
