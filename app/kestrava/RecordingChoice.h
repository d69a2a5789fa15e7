#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "RunState.h"

namespace kestrava {

// How a recording is written: a frame every `every` generations, each map pixel a square of
// `scale` screen pixels; the simulator's --every and --gif-scale, with their defaults.
struct RecordingChoice {
  std::int64_t every = kCensusPeriod;
  int scale = 1;
};

// Asks for the frame spacing and the scale, starting from `last`, with the number of frames and
// the picture's size for a story from generation `start` to `end` on a `width` x `height` map;
// nullopt when the player cancels.
std::optional<RecordingChoice> AskRecordingChoice(QWidget* parent, const RecordingChoice& last,
                                                  std::int64_t start, std::int64_t end, int width,
                                                  int height);

}  // namespace kestrava
