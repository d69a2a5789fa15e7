// Counts grouped by threes, as the census boxes, the charts' labels and the tournament meter
// show them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "DigitGrouping.h"

namespace kestrava {
namespace {

struct Grouping {
  std::int64_t count;
  const char* separator;
  const char* text;
};

TEST(DigitGrouping, GroupsByThreesFromTheRight) {
  const Grouping cases[] = {
      {0, ",", "0"},
      {7, ",", "7"},
      {999, ",", "999"},
      {1000, ",", "1,000"},
      {326400, ",", "326,400"},
      {1234567, ",", "1,234,567"},
      {-999, ",", "-999"},
      {-1000, ",", "-1,000"},
      {-1234567, ",", "-1,234,567"},
      {std::numeric_limits<std::int32_t>::max(), ",", "2,147,483,647"},
      {std::numeric_limits<std::int32_t>::min(), ",", "-2,147,483,648"},
      {std::numeric_limits<std::int64_t>::max(), ",", "9,223,372,036,854,775,807"},
      {std::numeric_limits<std::int64_t>::min(), ",", "-9,223,372,036,854,775,808"},
      // Locales' separators: one byte, several bytes of UTF-8, none at all.
      {1234567, ".", "1.234.567"},
      {100000, "\u202f", "100\u202f000"},
      {-1000000, "\u00a0", "-1\u00a0000\u00a0000"},
      {1234567, "", "1234567"},
  };
  for (const Grouping& c : cases) {
    EXPECT_EQ(GroupDigits(c.count, c.separator), c.text)
        << c.count << " with \"" << c.separator << '"';
  }
}

TEST(DigitGrouping, SeparatesWithACommaUnlessTold) { EXPECT_EQ(GroupDigits(12345), "12,345"); }

}  // namespace
}  // namespace kestrava
