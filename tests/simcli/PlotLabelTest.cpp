// The plot's axis and legend labels group digits by threes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Plot.h"

namespace kestrava::simcli {
namespace {

TEST(PlotLabels, GroupDigitsByThrees) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {326400, "326,400"},
      {-1234567, "-1,234,567"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(GroupDigits(value), text) << value;
}

}  // namespace
}  // namespace kestrava::simcli
