// The tournament's figures: the Wilson interval against published values, and a tally that
// counts leads, ties, deaths, mean and spread the same in whatever order worlds arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Legend.h"
#include "TournamentStats.h"

namespace kestrava::simcli {
namespace {

// Checks the interval and tally arithmetic on small inputs whose answers can be worked out by
// hand. The Wilson table feeds one test through WilsonCase; the tally tests build rows with Row,
// add them to a Tally one at a time, then read it back through its getters or PrintTally. Worlds
// supplies the same four worlds to three of those tests, so a changed count there shifts the
// figures expected in the counting and the table test.
struct WilsonCase {
  std::uint64_t successes;
  std::uint64_t trials;
  double low;
  double high;
};

class Wilson : public ::testing::TestWithParam<WilsonCase> {};

TEST_P(Wilson, MatchesPublishedBounds) {
  const WilsonCase c = GetParam();
  const Interval interval = WilsonInterval(c.successes, c.trials);
  // The table holds four decimals, so the tolerance is half a unit in the last one.
  EXPECT_NEAR(interval.low, c.low, 5e-5);
  EXPECT_NEAR(interval.high, c.high, 5e-5);
}

// With z near 1.96, so z squared near 3.8415, 0 of 10 gives a high end of 3.8415 / 13.8415 =
// 0.2775. No trials at all must give the whole range 0 to 1, not a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Table, Wilson,
    ::testing::Values(WilsonCase{0, 10, 0.0, 0.2775}, WilsonCase{1, 10, 0.0179, 0.4042},
                      WilsonCase{5, 10, 0.2366, 0.7634}, WilsonCase{10, 10, 0.7225, 1.0},
                      WilsonCase{1, 1, 0.2065, 1.0}, WilsonCase{0, 0, 0.0, 1.0}));

TEST(Wilson, EndsAreExactAndShareStaysInside) {
  // The last value is 2 to the power 32, one more than 32 bits hold. For n = 1 the share n / 3 is
  // 0, so the middle case falls on the low end.
  for (const std::uint64_t n : {1ull, 7ull, 1000ull, 4294967296ull}) {
    EXPECT_EQ(WilsonInterval(0, n).low, 0.0);
    EXPECT_EQ(WilsonInterval(n, n).high, 1.0);
    const Interval mid = WilsonInterval(n / 3, n);
    const double share = static_cast<double>(n / 3) / static_cast<double>(n);
    EXPECT_LE(mid.low, share);
    EXPECT_GE(mid.high, share);
  }
}

WorldRow Row(std::uint32_t seed, std::initializer_list<std::pair<int, std::int32_t>> counts) {
  WorldRow row;
  row.seed = seed;
  // Factions count from 1 and census slots from 0. The tests rely on a faction left out of the
  // list having a count of 0.
  for (const auto& [faction, count] : counts) row.census[faction - 1] = count;
  return row;
}

// Faction 3 leads twice, once tied with 7; faction 7 dies out once; faction 1 is gone in all
// but one world; in the last world nobody is left, so nobody leads it.
std::vector<WorldRow> Worlds() {
  return {Row(10, {{3, 100}, {7, 40}, {1, 2}}), Row(11, {{3, 50}, {7, 50}}),
          Row(12, {{3, 10}, {7, 0}, {9, 20}}), Row(13, {})};
}

TEST(TournamentTally, CountsLeadsTiesDeathsMeanAndSpread) {
  Tally tally(true);
  for (const WorldRow& row : Worlds()) tally.Add(row);
  EXPECT_EQ(tally.Worlds(), 4u);
  // Seed 11 ends 50 to 50: one shared lead, yet both factions are credited with leading.
  EXPECT_EQ(tally.SharedLeads(), 1u);
  EXPECT_EQ(tally.LowestSeed(), 10u);
  EXPECT_EQ(tally.HighestSeed(), 13u);

  const Tally::Faction three = tally.Of(3);
  EXPECT_EQ(three.led, 2u);
  EXPECT_EQ(three.diedOut, 1u);
  EXPECT_DOUBLE_EQ(three.mean, 40.0);
  // Counts 100, 50, 10, 0 around 40: squares 3600 + 100 + 900 + 1600 over 3.
  EXPECT_DOUBLE_EQ(three.spread, std::sqrt(6200.0 / 3));
  EXPECT_EQ(tally.Of(7).led, 1u);
  // A listed 0 (seed 12) and a faction left out (seed 13) both count as died out.
  EXPECT_EQ(tally.Of(7).diedOut, 2u);
  EXPECT_EQ(tally.Of(9).led, 1u);
  EXPECT_EQ(tally.Of(1).led, 0u);
  EXPECT_EQ(tally.Of(1).diedOut, 3u);
  EXPECT_EQ(tally.Of(20).diedOut, 4u);
  EXPECT_EQ(tally.Of(20).spread, 0.0);
  ASSERT_EQ(tally.FinalCounts().size(), 4u);
  // Worlds keep their order of arrival: entry 0 is seed 10, and slot 2 is faction 3.
  EXPECT_EQ(tally.FinalCounts()[0][2], 100);
}

TEST(TournamentTally, OrderOfArrivalChangesNothing) {
  std::vector<WorldRow> rows = Worlds();
  // Large counts, where a floating running sum would depend on the order.
  for (std::uint32_t s = 0; s < 200; ++s)
    rows.push_back(Row(100 + s, {{5, static_cast<std::int32_t>(326'399 - s * s % 9973)}}));
  Tally forward;
  for (const WorldRow& row : rows) forward.Add(row);
  std::reverse(rows.begin(), rows.end());
  // Rotating after the reversal gives an order that is not simply the first one backwards.
  std::rotate(rows.begin(), rows.begin() + 77, rows.end());
  Tally shuffled;
  for (const WorldRow& row : rows) shuffled.Add(row);
  for (const Faction& f : kFactions) {
    // Exact equality on doubles is meant: a difference in the last bit from another order of
    // adding fails here.
    EXPECT_EQ(forward.Of(f.number).mean, shuffled.Of(f.number).mean);
    EXPECT_EQ(forward.Of(f.number).spread, shuffled.Of(f.number).spread);
    EXPECT_EQ(forward.Of(f.number).led, shuffled.Of(f.number).led);
  }
  std::ostringstream a, b;
  PrintTally(a, forward, std::nullopt);
  PrintTally(b, shuffled, std::nullopt);
  EXPECT_EQ(a.str(), b.str());
}

TEST(TournamentTally, TableShowsSharesIntervalsAndTies) {
  Tally tally;
  for (const WorldRow& row : Worlds()) tally.Add(row);
  std::ostringstream out;
  TournamentKind kind{"00112233aabbccdd", 55, {}};
  // Slot 13 is faction 14, which the printed switches must show as 14.
  kind.switches.doubleMove[13] = true;
  PrintTally(out, tally, kind);
  const std::string text = out.str();
  EXPECT_NE(text.find("worlds       4 (seeds 10 to 13)\n"), text.npos) << text;
  EXPECT_NE(text.find("generations  55\n"), text.npos);
  EXPECT_NE(text.find("double move: 14"), text.npos);
  EXPECT_NE(text.find("map          00112233aabbccdd\n"), text.npos);
  // Faction 3: led 2 of 4, Wilson 15.0 - 85.0 %, mean 40.0, died out 1 of 4.
  const auto three = text.find(" 3 " + std::string(kFactions[2].caption));
  ASSERT_NE(three, text.npos) << text;
  // Cuts out faction 3's line alone, so that a figure in another faction's line cannot satisfy the
  // checks below.
  const std::string line = text.substr(three, text.find('\n', three) - three);
  EXPECT_NE(line.find("50.0 %"), line.npos) << line;
  EXPECT_NE(line.find("15.0 - 85.0 %"), line.npos) << line;
  EXPECT_NE(line.find("40.0"), line.npos) << line;
  EXPECT_NE(line.find("25.0 %"), line.npos) << line;
  EXPECT_NE(text.find("1 world had a shared lead"), text.npos) << text;
}

TEST(TournamentTally, NoWorldsGiveNoTable) {
  std::ostringstream out;
  PrintTally(out, Tally(), std::nullopt);
  // Compares the whole output, so a stray heading or seed range for an empty tally would fail.
  EXPECT_EQ(out.str(), "worlds       0\n");
}

}  // namespace
}  // namespace kestrava::simcli
