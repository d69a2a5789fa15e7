#pragma once

#include <cstdint>
#include <functional>

#include "GifWriter.h"
#include "Replay.h"

namespace kestrava {

// A replay's game played from its start into a GIF, alone: the frames kestrava-sim --replay
// --gif writes, for a front end that shows its own progress. `goOn` is asked before each
// generation with the count played so far; false stops the play, and nothing is written. The
// file is written only when the play ends on the replay's own picture and state; otherwise
// IoError with the replay's verdict. True when written.
bool PlayIntoGif(Replay& replay, GifWriter& gif,
                 const std::function<bool(std::int64_t played)>& goOn);

}  // namespace kestrava
