#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrava::simcli {

// A progress line appears once a run has taken this long, and is redrawn this often.
inline constexpr auto kProgressFirstDraw = std::chrono::milliseconds(500);
inline constexpr auto kProgressRedraw = std::chrono::milliseconds(100);

// "42s", "3m 07s", "2h 05m": time left, as progress lines show it.
std::string FormatDuration(double seconds);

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
