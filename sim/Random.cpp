/*
 * Draws a seed from the clock; repeating such a run needs the value kept.
 */
#include "Random.h"

#include <chrono>

namespace kestrava {

std::uint32_t RandomSource::ClockSeed() {
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<std::uint32_t>(ticks);
}

}  // namespace kestrava
