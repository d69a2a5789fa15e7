#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kestrava {

// How fast a running world goes: a steady number of generations a second, kept by a clock;
// one generation per tick of the 1 ms timer; or batches as fast as the machine sweeps.
struct Speed {
  enum class Kind { Paced, Timer, Full };
  Kind kind = Kind::Timer;
  int perSecond = 0;  // for Paced only

  friend bool operator==(const Speed&, const Speed&) = default;
};

inline constexpr Speed kTimerSpeed{Speed::Kind::Timer, 0};
inline constexpr Speed kFullSpeed{Speed::Kind::Full, 0};

// Every speed, slowest first: + and - step through them in this order.
inline constexpr std::array<Speed, 7> kSpeeds{{{Speed::Kind::Paced, 5},
                                               {Speed::Kind::Paced, 15},
                                               {Speed::Kind::Paced, 30},
                                               {Speed::Kind::Paced, 60},
                                               {Speed::Kind::Paced, 120},
                                               kTimerSpeed,
                                               kFullSpeed}};

// Its place in kSpeeds.
int SpeedIndex(Speed speed);

// The command line's word for a speed: "5" ... "120", "timer", "full".
std::string SpeedWord(Speed speed);

// The inverse of SpeedWord; anything else is a UsageError naming the value and the choices.
Speed ParseSpeed(std::string_view word);

}  // namespace kestrava
