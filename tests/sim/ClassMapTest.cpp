// Which blocks of a row the sweep looks at: only cells of sea, mountain and the outside may be
// passed over, since a sweep never writes them.
#include <gtest/gtest.h>

#include <vector>

#include "ClassMap.h"

namespace kestrava {
namespace {

struct OpenBlocksCase {
  const char* what;
  int width;
  std::vector<int> columns;  // of the one cell in row 1 that is not sea
  Rgb colour;
  std::vector<std::uint64_t> expected;  // row 1's words
};

TEST(ClassMap, OpenBlocksAreThoseWithACellThatIsNotSeaOrMountain) {
  const Rgb faction = kFactions[0].colour;
  constexpr int kBlock = ClassMap::kBlockCells;
  constexpr int kShortLast = 2 * kBlock + 6;   // three blocks, the last of six cells
  constexpr int kTwoWords = 66 * kBlock - 12;  // 66 blocks
  const OpenBlocksCase cases[] = {
      {"all sea", kShortLast, {}, kSea, {0}},
      {"mountain is fixed too", kShortLast, {3, kBlock + 8}, kMountain, {0}},
      {"free land at a block's last cell", kShortLast, {kBlock - 1}, kOpenLand, {0b1}},
      {"and at the next block's first", kShortLast, {kBlock}, kOpenLand, {0b10}},
      {"a faction in the short last block", kShortLast, {kShortLast - 1}, faction, {0b100}},
      {"the wanderer, which moves", kShortLast, {kBlock + 13}, kWanderer, {0b10}},
      {"a colour outside the legend", kShortLast, {0}, Rgb{1, 2, 3}, {0b1}},
      {"the skip colour", kShortLast, {2 * kBlock}, kSkip, {0b100}},
      {"past 64 blocks a second word", kTwoWords, {5, 65 * kBlock + 10}, kRoute, {0b1, 0b10}},
      {"the first block of the second word", kTwoWords, {64 * kBlock}, faction, {0, 0b1}},
  };
  for (const OpenBlocksCase& c : cases) {
    SCOPED_TRACE(c.what);
    Raster map(c.width, 3, kSea);
    for (const int x : c.columns) map.SetPixel(x, 1, c.colour);
    ClassMap classes;
    classes.Build(map);
    ASSERT_EQ(classes.BlockWords(), static_cast<int>(c.expected.size()));
    for (int w = 0; w < classes.BlockWords(); ++w) {
      EXPECT_EQ(classes.OpenBlocks(1)[w], c.expected[w]) << "word " << w;
      EXPECT_EQ(classes.OpenBlocks(0)[w], 0u) << "the all-sea row, word " << w;
    }
  }
}

}  // namespace
}  // namespace kestrava
