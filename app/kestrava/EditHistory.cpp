/*
 * Keeps edits as entries on two stacks. A stroke waits in pending_ until AddToStroke brings its
 * first changed pixels, then grows in place as the last undo entry while strokeOpen_ is set; a
 * replacement is pushed whole. Undo and Redo share Take, which applies the last entry of one stack
 * to the world and moves it to the other.
 */
#include "EditHistory.h"

#include <set>
#include <utility>

namespace kestrava {

namespace {

// Inverse of the index made in AddToStroke: at width 100, pixel (3, 2) is stored as 203, and 203 %
// 100 = 3, 203 / 100 = 2.
PixelWrite WriteAt(std::uint32_t index, int width, Rgb colour) {
  return {static_cast<int>(index % static_cast<std::uint32_t>(width)),
          static_cast<int>(index / static_cast<std::uint32_t>(width)), colour};
}

std::size_t RasterBytes(const Raster& map) { return map.Bytes().capacity(); }

}  // namespace

void EditHistory::BeginStroke(Rgb colour, int mapWidth) {
  CloseStroke();
  pending_ = StrokeEntry{colour, mapWidth, {}};
}

void EditHistory::AddToStroke(std::span<const PixelWrite> before) {
  if (before.empty()) return;
  // Pushing only now means that a stroke which changes nothing adds no entry and leaves the redo
  // list alone.
  if (!strokeOpen_) {
    Push(std::move(pending_));
    pending_ = {};
    strokeOpen_ = true;
  }
  // While strokeOpen_ is set the last undo entry is a stroke, since AddReplace and Take close it
  // before they touch the lists; otherwise std::get would throw.
  auto& stroke = std::get<StrokeEntry>(undo_.back());
  for (const PixelWrite& w : before) {
    stroke.pixels.push_back(
        {static_cast<std::uint32_t>(w.y) * static_cast<std::uint32_t>(stroke.width) +
             static_cast<std::uint32_t>(w.x),
         w.colour});
  }
}

void EditHistory::AddReplace(WorldSnapshot before, WorldSnapshot after) {
  CloseStroke();
  Push(std::make_unique<ReplaceEntry>(ReplaceEntry{std::move(before), std::move(after)}));
}

void EditHistory::Push(Entry entry) {
  undo_.push_back(std::move(entry));
  // A new edit makes the undone ones unreachable. Take moves entries without Push, so stepping
  // back and forth keeps both lists.
  redo_.clear();
}

void EditHistory::CloseStroke() {
  // The pixel list has stopped growing, so its spare capacity is given back.
  if (strokeOpen_) std::get<StrokeEntry>(undo_.back()).pixels.shrink_to_fit();
  strokeOpen_ = false;
  pending_ = {};
}

const WorldSnapshot* EditHistory::Undo(World& world) { return Take(undo_, redo_, world, true); }
const WorldSnapshot* EditHistory::Redo(World& world) { return Take(redo_, undo_, world, false); }

// Applies the latest entry of `from` backward (undo) or forward (redo), then moves it to `to`.
const WorldSnapshot* EditHistory::Take(std::vector<Entry>& from, std::vector<Entry>& to,
                                       World& world, bool backward) {
  CloseStroke();
  if (from.empty()) return nullptr;
  const Entry& entry = from.back();
  const WorldSnapshot* whole = nullptr;
  if (const auto* stroke = std::get_if<StrokeEntry>(&entry)) {
    std::vector<PixelWrite> writes;
    writes.reserve(stroke->pixels.size());
    // Undo needs each pixel's own old colour; redo needs just the stroke's one colour.
    for (const ChangedPixel& p : stroke->pixels)
      writes.push_back(WriteAt(p.index, stroke->width, backward ? p.before : stroke->colour));
    world.Paint(writes);
  } else {
    const auto& replace = *std::get<std::unique_ptr<ReplaceEntry>>(entry);
    const WorldSnapshot& target = backward ? replace.before : replace.after;
    world.Replace(target.map, target.state);
    whole = &target;  // the entry's worlds live on the heap, so this outlives the move
  }
  // Moved only after the world has taken the change, so an exception from it leaves the entry in
  // its list.
  to.push_back(std::move(from.back()));
  from.pop_back();
  return whole;
}

std::size_t EditHistory::MemoryBytes() const {
  std::size_t bytes = (undo_.capacity() + redo_.capacity()) * sizeof(Entry);
  // Snapshots of one run point to the same origin, so its map is added only when insert reports a
  // pointer not met before.
  std::set<const WorldOrigin*> origins;  // shared: counted once
  for (const auto* list : {&undo_, &redo_}) {
    for (const Entry& entry : *list) {
      if (const auto* stroke = std::get_if<StrokeEntry>(&entry)) {
        bytes += stroke->pixels.capacity() * sizeof(ChangedPixel);
      } else {
        const auto& replace = *std::get<std::unique_ptr<ReplaceEntry>>(entry);
        bytes +=
            sizeof(ReplaceEntry) + RasterBytes(replace.before.map) + RasterBytes(replace.after.map);
        for (const WorldSnapshot* s : {&replace.before, &replace.after}) {
          if (s->origin && origins.insert(s->origin.get()).second)
            bytes += sizeof(WorldOrigin) + RasterBytes(s->origin->map);
        }
      }
    }
  }
  return bytes;
}

}  // namespace kestrava
