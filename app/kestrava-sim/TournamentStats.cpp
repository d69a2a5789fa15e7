/*
 * Adds up finished worlds by faction and prints the result as a table. Tally::Add only updates
 * whole-number counters, sums and sums of squares; Of derives the mean and spread from them on
 * each call, so more worlds may be added after a reading. PrintTally asks Of for each faction
 * twice, first to size the columns and then to fill them.
 */
#include "TournamentStats.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Legend.h"
#include "PlotTitle.h"
#include "Summary.h"

namespace kestrava::simcli {
namespace {

// The normal distribution's two-sided 95 % point: 2.5 % lies beyond it at either end.
constexpr double kZ95 = 1.959963984540054;

std::string Percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f %%", 100 * share);
  return text;
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string PadLeft(const std::string& text, int width) {
  // Text at or past the width is neither padded nor cut; the max keeps a negative difference from
  // becoming a huge size.
  return std::string(static_cast<std::size_t>(std::max(width - DisplayWidth(text), 0)), ' ') + text;
}

}  // namespace

Interval WilsonInterval(std::uint64_t successes, std::uint64_t trials) {
  if (trials == 0) return {0, 1};
  // successes must not exceed trials, or p * (1 - p) turns negative under the root below.
  const double n = static_cast<double>(trials);
  const double p = static_cast<double>(successes) / n;
  const double z2 = kZ95 * kZ95;
  const double denominator = 1 + z2 / n;
  const double centre = (p + z2 / (2 * n)) / denominator;
  // For 3 of 10 the centre is 0.3555 and the half width 0.2477, so the interval runs from 0.108 to
  // 0.603. It is not centred on 0.3 but drawn towards one half.
  const double half = kZ95 * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / denominator;
  // At 0 and at all successes the bound is exactly the end; rounding must not move it.
  return {successes == 0 ? 0.0 : std::max(centre - half, 0.0),
          successes == trials ? 1.0 : std::min(centre + half, 1.0)};
}

void Tally::Add(const WorldRow& row) {
  // The first world sets both ends, because the initial 0 is not a seed that was seen.
  if (worlds_ == 0 || row.seed < lowestSeed_) lowestSeed_ = row.seed;
  if (worlds_ == 0 || row.seed > highestSeed_) highestSeed_ = row.seed;
  ++worlds_;
  const std::vector<int> leaders = Leaders(row.census);
  if (leaders.size() > 1) ++sharedLeads_;
  // A tie counts for each leader, so the led figures can add up to more than the worlds. A world
  // without pixels has no leader and adds nothing here.
  for (const int k : leaders) ++led_[k - 1];
  for (std::size_t k = 0; k < row.census.size(); ++k) {
    // Counts must not be negative: the conversion would wrap them to huge numbers.
    const auto count = static_cast<std::uint64_t>(row.census[k]);
    if (count == 0) ++diedOut_[k];
    sum_[k] += count;
    // Widened before multiplying. The square of a count near 2^31 is about 2^62, so a 64-bit sum
    // would overflow after a handful of worlds.
    sumOfSquares_[k] += static_cast<unsigned __int128>(count) * count;
  }
  if (keepCounts_) finalCounts_.push_back(row.census);
}

Tally::Faction Tally::Of(int faction) const {
  // faction must be from 1 to kFactionCount; the index is not checked.
  const auto k = static_cast<std::size_t>(faction - 1);
  Faction f;
  f.led = led_[k];
  f.diedOut = diedOut_[k];
  if (worlds_ == 0) return f;
  const auto n = static_cast<unsigned __int128>(worlds_);
  f.mean = static_cast<double>(sum_[k]) / static_cast<double>(worlds_);
  if (worlds_ > 1) {
    // n * sum of squares - sum^2 is n^2 times the population variance, exactly.
    const unsigned __int128 scaled =
        n * sumOfSquares_[k] - static_cast<unsigned __int128>(sum_[k]) * sum_[k];
    // Counts of 2, 4 and 9 have sum 15 and squares 101: 3 * 101 - 225 = 78, over 3 * 2 gives 13,
    // and the spread is 3.6. One world alone would divide by 0, hence the condition above.
    f.spread = std::sqrt(static_cast<double>(scaled) / static_cast<double>(n * (n - 1)));
  }
  return f;
}

void PrintTally(std::ostream& out, const Tally& tally, const std::optional<TournamentKind>& kind) {
  out << "worlds       " << tally.Worlds();
  if (tally.Worlds() > 0) {
    // Holds because no seed is added twice: seeds 5 to 9 are gapless with five worlds and have
    // gaps with four. In 64 bits, as the full range counts 2^32.
    const bool gapless =
        std::uint64_t{tally.HighestSeed()} - tally.LowestSeed() + 1 == tally.Worlds();
    out << " (seeds " << tally.LowestSeed() << " to " << tally.HighestSeed()
        << (gapless ? "" : ", with gaps") << ")";
  }
  out << "\n";
  if (kind) {
    out << "generations  " << kind->generations << "\n";
    out << "switches     " << SwitchesHeading(kind->switches) << "\n";
    out << "map          " << kind->map << "\n";
  }
  // The shares below divide by the number of worlds.
  if (tally.Worlds() == 0) return;

  int captionWidth = 0;
  for (const auto& f : kFactions)
    captionWidth = std::max(captionWidth, DisplayWidth(std::string(f.caption)));
  // The count columns widen for the largest counts, so they never run together.
  int meanWidth = 11;
  int spreadWidth = 10;
  for (const auto& f : kFactions) {
    const Tally::Faction stats = tally.Of(f.number);
    // The 2 is the gap to the column before: 12345678.9 takes 10 places and widens the mean column
    // to 12.
    meanWidth = std::max(meanWidth, DisplayWidth(Fixed(stats.mean)) + 2);
    spreadWidth = std::max(spreadWidth, DisplayWidth(Fixed(stats.spread)) + 2);
  }
  // The 3 covers the two-digit number and blank that start each row.
  out << "\n"
      << std::string(static_cast<std::size_t>(captionWidth + 3), ' ') << PadLeft("led", 9)
      << PadLeft("95 % interval", 18) << PadLeft("mean", meanWidth)
      << PadLeft("spread", spreadWidth) << PadLeft("died out", 10) << "\n";
  for (const auto& f : kFactions) {
    const Tally::Faction stats = tally.Of(f.number);
    const Interval interval = WilsonInterval(stats.led, tally.Worlds());
    const double worlds = static_cast<double>(tally.Worlds());
    char number[8];
    std::snprintf(number, sizeof number, "%2d ", f.number);
    const std::string caption(f.caption);
    out << number << caption
        << std::string(static_cast<std::size_t>(captionWidth - DisplayWidth(caption)), ' ')
        << PadLeft(Percent(static_cast<double>(stats.led) / worlds), 9)
        << PadLeft(Fixed(100 * interval.low) + " - " + Percent(interval.high), 18)
        << PadLeft(Fixed(stats.mean), meanWidth) << PadLeft(Fixed(stats.spread), spreadWidth)
        << PadLeft(Percent(static_cast<double>(stats.diedOut) / worlds), 10) << "\n";
  }
  if (tally.SharedLeads() > 0) {
    out << "\n"
        << tally.SharedLeads() << (tally.SharedLeads() == 1 ? " world" : " worlds")
        << " had a shared lead; each faction in it counts as leading.\n";
  }
}

}  // namespace kestrava::simcli
