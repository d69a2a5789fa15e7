/*
 * Keeps one mark per generation number: new sweeps write it, rebuilt ones are compared with it,
 * and the first disagreement stays until Adopt.
 */
#include "StoryMarks.h"

namespace kestrava {

void StoryMarks::Adopt(std::span<const HistoryMark> marks) {
  marks_.clear();
  strayedAt_.reset();
  for (const HistoryMark& mark : marks) marks_[mark.generation] = mark;
}

void StoryMarks::Swept(const World& world, bool rebuilt) {
  const std::int64_t g = world.Generation();
  if (g % kHistoryMarkSpacing != 0) return;
  if (!rebuilt) {
    marks_[g] = MarkOf(world);
    return;
  }
  const auto mark = marks_.find(g);
  if (mark != marks_.end() && !strayedAt_ && mark->second != MarkOf(world)) strayedAt_ = g;
}

std::vector<HistoryMark> StoryMarks::Between(std::int64_t after, std::int64_t upTo) const {
  std::vector<HistoryMark> marks;
  // A mark at `after` is left out and one at `upTo` included, so adjoining ranges share none.
  for (auto it = marks_.upper_bound(after); it != marks_.end() && it->first <= upTo; ++it)
    marks.push_back(it->second);
  return marks;
}

}  // namespace kestrava
