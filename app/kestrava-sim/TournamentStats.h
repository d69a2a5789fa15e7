#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "Sweep.h"
#include "Tournament.h"
#include "TournamentSummary.h"

namespace kestrava::simcli {

struct Interval {
  double low = 0;
  double high = 0;
};

// The Wilson score interval at 95 % for `successes` out of `trials`; [0, 1] for no trials.
Interval WilsonInterval(std::uint64_t successes, std::uint64_t trials);

// What the finished worlds say, faction by faction. Kept in whole numbers, so the figures do
// not depend on the order the worlds arrive in, and shards tally to the same table.
class Tally {
 public:
  struct Faction {
    std::uint64_t led = 0;  // worlds in which it had the most pixels, alone or tied
    std::uint64_t diedOut = 0;
    double mean = 0;
    double spread = 0;  // the sample standard deviation; 0 for fewer than two worlds
  };

  // `keepCounts` keeps every world's final census, for the plot.
  explicit Tally(bool keepCounts = false) : keepCounts_(keepCounts) {}

  void Add(const WorldRow& row);

  std::uint64_t Worlds() const { return worlds_; }
  std::uint64_t SharedLeads() const { return sharedLeads_; }
  std::uint32_t LowestSeed() const { return lowestSeed_; }
  std::uint32_t HighestSeed() const { return highestSeed_; }
  Faction Of(int faction) const;  // faction 1-20
  const std::vector<Census>& FinalCounts() const { return finalCounts_; }

 private:
  bool keepCounts_;
  std::uint64_t worlds_ = 0;
  std::uint64_t sharedLeads_ = 0;
  std::uint32_t lowestSeed_ = 0;
  std::uint32_t highestSeed_ = 0;
  std::array<std::uint64_t, kFactionCount> led_{};
  std::array<std::uint64_t, kFactionCount> diedOut_{};
  std::array<std::uint64_t, kFactionCount> sum_{};
  std::array<unsigned __int128, kFactionCount> sumOfSquares_{};
  std::vector<Census> finalCounts_;
};

// The tournament's table: what was played, then per faction how often it led (with its
// interval), its mean and spread of final pixels and how often it died out.
void PrintTally(std::ostream& out, const Tally& tally, const std::optional<TournamentKind>& kind);

}  // namespace kestrava::simcli
