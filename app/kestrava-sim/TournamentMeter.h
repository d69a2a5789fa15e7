#pragma once

#include <chrono>
#include <cstdint>

#include "Tournament.h"

namespace kestrava::simcli {

// A tournament's progress line on standard error: worlds done of worlds asked, generations
// per second over all threads and the time left. Shown only on a terminal, and only once the
// tournament has taken long enough to be worth watching.
class TournamentMeter {
 public:
  TournamentMeter(std::uint64_t worlds, std::int64_t generationsPerWorld, bool enabled);
  ~TournamentMeter();
  TournamentMeter(const TournamentMeter&) = delete;
  TournamentMeter& operator=(const TournamentMeter&) = delete;

  void Update(const TournamentProgress& progress);
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;

  std::uint64_t worlds_;
  double generations_;  // asked over all worlds; may pass 2^63
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_ = start_;
};

}  // namespace kestrava::simcli
