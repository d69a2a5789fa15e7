#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

#include "Speed.h"

namespace kestrava {

// Where the status line goes: on the lower roller, right of the favouritism box and below the
// picture buttons, where the skin is plain roller and the stored layout has no control.
inline constexpr QRect kStatusLineArea{252, 560, 588, 17};

// What the status line tells.
struct StatusFacts {
  std::int64_t generation = 0;
  bool running = false;
  Speed speed;
  std::uint32_t seed = 0;
  QString brush;             // empty: no brush part
  std::int64_t dropped = 0;  // later generations that the last change, made back in time, dropped
};

// The line itself, in the interface's language: the generation grouped as the census is,
// running or stopped, the speed, the seed and the brush.
QString StatusLineText(const StatusFacts& facts);

// The speed as the status line and the version box name it.
QString SpeedName(Speed speed);

}  // namespace kestrava
