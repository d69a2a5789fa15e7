#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CensusSeries.h"
#include "History.h"
#include "Sweep.h"
#include "World.h"

namespace kestrava {

// The census of every generation of a world's story, for its chart: each new generation's
// counts as the sweep gave them, cut where the history is cut, begun anew with it. After going
// back it keeps what came after the world shown, as the history does.
//
// The counts are kept exactly, as each faction's difference from the generation before
// (a zigzag varint, a byte or two at most of the time), in blocks of kBlock generations that
// each begin from their previous counts, so any generation is read back from its block. The
// chart draws from a CensusSeries fed the same counts, as --plot draws; a cut folds it again
// from the kept counts, so that it is the series a run to there would have.
class CensusStory {
 public:
  CensusStory();

  // Brings the story up to `history` and its world: called after every generation and before
  // the story is read.
  void Follow(const History& history, const World& world);

  // The generation the story begins after; its first kept counts are Start() + 1's. That is
  // the history's start, or where the story took up a history it was not told of (a save's).
  std::int64_t Start() const { return start_; }
  // The last generation kept.
  std::int64_t End() const { return start_ + count_; }
  // The counts of generation `g`, Start() < g <= End().
  Census At(std::int64_t g) const;
  // Generation Start() + i is the series' generation i.
  const CensusSeries& Series() const { return series_; }
  // The memory the kept counts hold.
  std::size_t Bytes() const;

  static constexpr std::int64_t kBlock = 1024;

 private:
  void Begin(std::int64_t start);
  void Append(const Census& census);
  void CutAfter(std::int64_t g);
  // Decodes generations of block `block` from its start, calling `each` with each generation's
  // index in the story (1 for Start() + 1) and counts, until it returns false; gives back the
  // offset of the byte after the last one decoded.
  template <class Each>
  std::size_t Decode(std::size_t block, Each each) const;

  struct BlockStart {
    std::size_t offset;  // into bytes_
    Census before;       // the counts of the generation before the block's first
  };

  std::int64_t start_ = 0;
  std::int64_t count_ = 0;
  std::uint64_t cutsSeen_ = 0;
  std::int64_t historyStart_ = 0;  // the history's start when last looked at
  Census last_{};
  std::vector<std::uint8_t> bytes_;
  std::vector<BlockStart> blocks_;
  CensusSeries series_;
};

}  // namespace kestrava
