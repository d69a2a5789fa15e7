/*
 * Draws one progress line on standard error and wipes it again. Update redraws it in place, at a
 * limited rate; Finish blanks it and does nothing when no line is showing, so the owner can call
 * it before printing and the destructor can call it again.
 */
#include "TournamentMeter.h"

#include <cstdio>
#include <string>

#include "DigitGrouping.h"
#include "Progress.h"

namespace kestrava::simcli {
namespace {

constexpr int kLineWidth = 79;

}  // namespace

TournamentMeter::TournamentMeter(std::uint64_t worlds, std::int64_t generationsPerWorld,
                                 bool enabled)
    : worlds_(worlds),
      generations_(static_cast<double>(worlds) * static_cast<double>(generationsPerWorld)),
      enabled_(enabled) {}

TournamentMeter::~TournamentMeter() { Finish(); }

void TournamentMeter::Update(const TournamentProgress& progress) {
  if (!enabled_) return;
  const auto now = Clock::now();
  // lastDraw_ starts equal to start_, so the first draw waits for both intervals to pass.
  if (now - start_ < kProgressFirstDraw || now - lastDraw_ < kProgressRedraw) return;
  lastDraw_ = now;
  shown_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double done = static_cast<double>(progress.generationsDone);
  const double rate = done / elapsed;
  // With 1000 generations asked and 250 done in 5 s, the rate is 50 and 15 s are left. A rate of 0
  // shows "?" instead of dividing by it.
  const std::string left = rate > 0 ? FormatDuration((generations_ - done) / rate) : "?";
  // The trailing blanks cover what a slightly longer line left behind.
  std::fprintf(stderr, "\r%s/%s worlds  %s gen/s  %s left   ",
               GroupDigits(static_cast<std::int64_t>(progress.worldsDone)).c_str(),
               GroupDigits(static_cast<std::int64_t>(worlds_)).c_str(),
               GroupDigits(static_cast<std::int64_t>(rate)).c_str(), left.c_str());
  std::fflush(stderr);
}

void TournamentMeter::Finish() {
  if (!shown_) return;
  shown_ = false;
  std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
  std::fflush(stderr);
}

}  // namespace kestrava::simcli
