#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Colour.h"
#include "HistoryChunk.h"
#include "Raster.h"
#include "RunState.h"
#include "World.h"

namespace kestrava {

// A save's game played again from its start (kestrava-sim --replay, the window's recording): a
// world runs from the history's starting raster and state, the recorded changes are applied at
// their generations, and the end is held against the save's own picture and state. Where the
// history notes the world on the way (every kHistoryMarkSpacing generations), a replay that
// strays is caught there too.
class Replay {
 public:
  // Reads the save and its history. IoError naming the file when there is nothing to replay:
  // no run state, no history, a damaged or newer one, or one that began on another build's
  // world map (`builtInMap` is this program's own).
  Replay(const std::string& path, const Raster& builtInMap);
  // The story a save would carry of the world `end` in `endState`, its starting raster in
  // `history.startMap`; `path` names it in the verdict.
  Replay(std::string path, SavedHistory history, Raster end, const RunState& endState);

  const std::string& Path() const { return path_; }
  const Raster& StartMap() const { return start_; }
  const RunState& StartState() const { return history_.startState; }
  // From the history's start to the save's generation.
  std::int64_t Generations() const { return endState_.generation - StartState().generation; }
  // The colours the game may paint beyond its starting raster's, for a GIF's palette: its
  // strokes', and the capital's where the favour is ever on.
  std::vector<Rgb> ColoursBeyondTheStart() const;

  // Before the first generation and after each: checks the mark of the world's generation and
  // applies the changes made at it.
  void After(World& world);

  struct Verdict {
    bool matches = false;
    std::string text;  // one line: what matched, or where and how the replay strayed
  };
  // After the last generation.
  Verdict Judge(const World& world) const;

 private:
  std::string path_;
  SavedHistory history_;
  Raster start_;
  Raster end_;
  RunState endState_;
  std::size_t nextChange_ = 0;
  std::size_t nextMark_ = 0;
  std::optional<std::int64_t> lastGoodMark_;
  std::optional<std::int64_t> firstBadMark_;
};

}  // namespace kestrava
