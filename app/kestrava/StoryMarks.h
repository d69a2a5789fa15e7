#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "HistoryChunk.h"
#include "World.h"

namespace kestrava {

// The marks of the world's story, every kHistoryMarkSpacing generations the generator and a
// CRC of the raster: noted as new generations run, taken from an opened save, written into
// saves, and checked wherever a generation is rebuilt, so that a story that leads elsewhere is
// found out on the way and not only at its end.
class StoryMarks {
 public:
  // An opened save's marks; any noted before are forgotten.
  void Adopt(std::span<const HistoryMark> marks);
  // After a generation is swept, before the changes made at it: a new generation's mark is
  // noted where one is due (replacing any of a course dropped since); a rebuilt one's checked.
  void Swept(const World& world, bool rebuilt);
  // The marks after generation `after` up to `upTo`, for a save.
  std::vector<HistoryMark> Between(std::int64_t after, std::int64_t upTo) const;
  // The first rebuilt generation whose mark disagreed since the last Adopt, if one has.
  std::optional<std::int64_t> StrayedAt() const { return strayedAt_; }

 private:
  std::map<std::int64_t, HistoryMark> marks_;
  std::optional<std::int64_t> strayedAt_;
};

}  // namespace kestrava
