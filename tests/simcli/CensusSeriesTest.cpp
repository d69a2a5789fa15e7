// The plot's record of a long run folds many generations into one pixel column each.
#include <gtest/gtest.h>

#include "CensusSeries.h"

namespace kestrava::simcli {
namespace {

// Feeds a CensusSeries made-up censuses whose values follow from the generation number alone, so
// the expected columns can be worked out here. Entry 0 cycles through 0 to 6 and entry 19 equals
// the generation, while the rest stay zero. A short run must keep one column per generation; a
// long one must fold into as many columns as the constructor was given.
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
  ASSERT_EQ(columns.size(), 1200u);
  std::int64_t next = 1;
  for (const auto& column : columns) {
    ASSERT_EQ(column.firstGeneration, next);  // no generation lost or counted twice
    // 100003 generations over 1200 columns make 83 each with 403 left over, so a column spans at
    // least first to first + 82.
    ASSERT_GE(column.lastGeneration, column.firstGeneration + 82);
    next = column.lastGeneration + 1;
    EXPECT_EQ(column.first, CensusOf(column.firstGeneration));
    EXPECT_EQ(column.last, CensusOf(column.lastGeneration));
    // Seven generations in a row take entry 0 through 0 to 6, so a column of 83 meets both ends.
    EXPECT_EQ(column.least[0], 0);
    EXPECT_EQ(column.most[0], 6);
    EXPECT_EQ(column.least[19], column.firstGeneration);
    EXPECT_EQ(column.most[19], column.lastGeneration);
  }
  EXPECT_EQ(next, kGenerations + 1);
  EXPECT_EQ(series.Peak(), kGenerations);
}

}  // namespace
}  // namespace kestrava::simcli
