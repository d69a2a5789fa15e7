#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace kestrava::simcli {

// A progress line on standard error, shown only on a terminal and only once a run has
// taken long enough to be worth watching.
class Progress {
 public:
  Progress(std::int64_t total, bool enabled);
  ~Progress();

  void Update(std::int64_t done);
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;

  std::int64_t total_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_ = start_;
};

}  // namespace kestrava::simcli
