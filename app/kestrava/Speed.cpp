/*
 * Finds a speed's place in the kSpeeds table and turns speeds into command-line words and back,
 * with SpeedWord as the one source of spelling.
 */
#include "Speed.h"

#include <algorithm>
#include <stdexcept>

#include "CommandLine.h"

namespace kestrava {

int SpeedIndex(Speed speed) {
  const auto* found = std::find(kSpeeds.begin(), kSpeeds.end(), speed);
  if (found == kSpeeds.end()) throw std::invalid_argument("not one of the window's speeds");
  return static_cast<int>(found - kSpeeds.begin());
}

std::string SpeedWord(Speed speed) {
  switch (speed.kind) {
    case Speed::Kind::Timer:
      return "timer";
    case Speed::Kind::Full:
      return "full";
    case Speed::Kind::Paced:
      break;
  }
  return std::to_string(speed.perSecond);
}

// Compares against each table entry's own word and gathers those passed over, so a failed search
// already has the full list for its message.
Speed ParseSpeed(std::string_view word) {
  std::string choices;
  for (const Speed& speed : kSpeeds) {
    if (SpeedWord(speed) == word) return speed;
    choices += (choices.empty() ? "" : ", ") + SpeedWord(speed);
  }
  throw UsageError("--speed must be one of " + choices + ", not \"" + std::string(word) + "\"");
}

}  // namespace kestrava
