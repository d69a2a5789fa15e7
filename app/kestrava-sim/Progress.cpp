/*
 * Draws one line on standard error over and over, each time returning to its start with "\r".
 * Update decides by the clock whether to draw, and Finish wipes the line; the destructor calls
 * Finish as well.
 */
#include "Progress.h"

#include <string>

namespace kestrava::simcli {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

std::string FormatDuration(double seconds) {
  // Rounded before the unit is chosen, so 59.6 becomes 60 and prints "1m 00s", not "60s".
  const auto s = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lldh %02lldm", s / 3600, s / 60 % 60);
  } else if (s >= 60) {
    std::snprintf(text, sizeof text, "%lldm %02llds", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%llds", s);
  }
  return text;
}

Progress::Progress(std::int64_t total, bool enabled) : total_(total), enabled_(enabled) {}

Progress::~Progress() { Finish(); }

void Progress::Update(std::int64_t done) {
  if (!enabled_ || total_ <= 0) return;
  const auto now = Clock::now();
  if (now - start_ < kProgressFirstDraw || now - lastDraw_ < kProgressRedraw) return;
  lastDraw_ = now;
  shown_ = true;

  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double rate = done / elapsed;
  // Multiplied before dividing, to keep the fraction: 250 of 1000 gives 30 * 250 / 1000 = 7 marks
  // and 23 dots. `done` must lie between 0 and the total, or a string length goes negative.
  const int filled = static_cast<int>(kBarWidth * done / total_);
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  const std::string left = rate > 0 ? FormatDuration((total_ - done) / rate) : "?";
  std::fprintf(stderr, "\r[%s] %lld/%lld  %.0f gen/s  %s left   ", bar.c_str(),
               static_cast<long long>(done), static_cast<long long>(total_), rate, left.c_str());
  std::fflush(stderr);
}

void Progress::Finish() {
  // Makes a second call do nothing.
  if (!shown_) return;
  shown_ = false;
  std::fprintf(stderr, "\r%*s\r", kBarWidth + 60, "");
  std::fflush(stderr);
}

}  // namespace kestrava::simcli
