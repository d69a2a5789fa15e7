#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Sweep.h"

namespace kestrava {

// The census is shown on every eleventh generation.
inline constexpr int kCensusPeriod = 11;

// Everything besides the raster that a run needs to go on exactly where it stopped.
struct RunState {
  std::uint32_t generator = 0;  // the generator's state after the last generation
  std::int64_t generation = 0;  // generations run since the starting map
  int censusPhase = 0;          // generations since the census was last shown, 0 to 10
  Switches switches;

  friend bool operator==(const RunState&, const RunState&) = default;
};

// A state text that cannot be used. `newer` tells a later format from a damaged one.
class RunStateError : public std::runtime_error {
 public:
  RunStateError(const std::string& message, bool newer)
      : std::runtime_error(message), newer_(newer) {}
  bool Newer() const { return newer_; }

 private:
  bool newer_;
};

inline constexpr int kRunStateVersion = 1;

// Plain ASCII, one "key value" line each, the format version first:
//   kestrava-run 1
//   generator 3735928559
//   generation 110
//   census-phase 0
//   double 3,7        ("-" for none)
//   favour 0
std::string RunStateText(const RunState& state);

// Reads exactly that form; anything else (a missing, repeated or unknown line, a value out of
// range) is a RunStateError.
RunState ParseRunState(std::string_view text);

}  // namespace kestrava
