// The plot's record of a long run folds many generations into one pixel column each.
#include <gtest/gtest.h>

#include "CensusSeries.h"

namespace kestrava {
namespace {

Census CensusOf(std::int64_t generation) {
  Census census{};
  census[0] = static_cast<std::int32_t>(generation % 7);  // jumps around within a column
  census[19] = static_cast<std::int32_t>(generation);     // rises steadily
  return census;
}

TEST(CensusSeries, ShortRunKeepsEveryGeneration) {
  CensusSeries series(5, 100);
  for (std::int64_t g = 1; g <= 5; ++g) series.Add(g, CensusOf(g));
  ASSERT_EQ(series.Columns().size(), 5u);
  for (std::int64_t g = 1; g <= 5; ++g) {
    const auto& column = series.Columns()[static_cast<std::size_t>(g - 1)];
    EXPECT_EQ(column.firstGeneration, g);
    EXPECT_EQ(column.lastGeneration, g);
    EXPECT_EQ(column.last, CensusOf(g));
  }
  EXPECT_EQ(series.Peak(), 5);
}

TEST(CensusSeries, LongRunFoldsIntoColumnsWithLeastAndMost) {
  constexpr std::int64_t kGenerations = 100'003;
  CensusSeries series(kGenerations, 1200);
  for (std::int64_t g = 1; g <= kGenerations; ++g) series.Add(g, CensusOf(g));
  const auto& columns = series.Columns();
  // 128 generations a column: the least power of two that fits the run into 1,200 columns.
  ASSERT_EQ(columns.size(), (kGenerations + 127) / 128);
  std::int64_t next = 1;
  for (const auto& column : columns) {
    ASSERT_EQ(column.firstGeneration, next);  // no generation lost or counted twice
    ASSERT_EQ(column.lastGeneration, std::min(column.firstGeneration + 127, kGenerations));
    next = column.lastGeneration + 1;
    EXPECT_EQ(column.first, CensusOf(column.firstGeneration));
    EXPECT_EQ(column.last, CensusOf(column.lastGeneration));
    EXPECT_EQ(column.least[0], 0);
    EXPECT_EQ(column.most[0], 6);
    EXPECT_EQ(column.least[19], column.firstGeneration);
    EXPECT_EQ(column.most[19], column.lastGeneration);
  }
  EXPECT_EQ(next, kGenerations + 1);
  EXPECT_EQ(series.Peak(), kGenerations);
}

// A run stopped by a signal plots what a run of that length plots, however long it was meant
// to be: at the column count, just past it, and after several merges.
TEST(CensusSeries, RunStoppedEarlyKeepsTheColumnsOfAShorterRun) {
  constexpr std::int64_t kPlanned = 50'000;
  for (const std::int64_t stopped : {std::int64_t{1}, std::int64_t{1'200}, std::int64_t{1'201},
                                     std::int64_t{2'401}, std::int64_t{33'333}}) {
    SCOPED_TRACE(stopped);
    CensusSeries planned(kPlanned, 1200);
    CensusSeries shorter(stopped, 1200);
    for (std::int64_t g = 1; g <= stopped; ++g) {
      planned.Add(g, CensusOf(g));
      shorter.Add(g, CensusOf(g));
    }
    planned.EndAt(stopped);
    EXPECT_EQ(planned.Generations(), shorter.Generations());
    EXPECT_EQ(planned.Columns(), shorter.Columns());
  }
}

}  // namespace
}  // namespace kestrava
