// The committed world map: its file layout, its sea frame, the wanderer, the factions, the
// legend and that every piece of land can be reached along land and routes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <queue>
#include <vector>

#include "Bmp.h"
#include "Legend.h"
#include "MapSize.h"
#include "Raster.h"

namespace kestrava {
namespace {

// Reads four bytes, lowest first, whatever the byte order of the machine: 54, 0, 0, 0 gives 54.
// The index is not checked, so the caller makes sure that at + 3 lies within the bytes.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Only sea and mountain block; factions, the wanderer and even inert or skip pixels count as
// ground that can be crossed.
bool Passable(Rgb c) {
  const ColourClass k = ClassOf(c);
  return k != ColourClass::Sea && k != ColourClass::Mountain;
}

// Loads the map once for the whole suite and shares it through static members, which the tests
// only read. A failed assertion in the set-up just returns from it, so the tests assert a size of
// their own before they use fixed offsets or coordinates.
class MapAsset : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(KESTRAVA_MAP_FILE, std::ios::binary);
    ASSERT_TRUE(in) << "cannot open " << KESTRAVA_MAP_FILE;
    bytes_ = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    map_ = ReadBmp(bytes_, KESTRAVA_MAP_FILE);
  }

  static std::vector<std::uint8_t> bytes_;
  static Raster map_;
};

std::vector<std::uint8_t> MapAsset::bytes_;
Raster MapAsset::map_;

TEST_F(MapAsset, HasTheFileLayoutTheLoaderExpects) {
  // 54 bytes of headers, 640 x 512 pixels of 3 bytes (983040) and 2 trailing bytes make 983096. It
  // is an assertion because the lines below index up to the last byte.
  ASSERT_EQ(bytes_.size(), 983096u);
  EXPECT_EQ(bytes_[0], 'B');
  EXPECT_EQ(bytes_[1], 'M');
  EXPECT_EQ(U32(bytes_, 2), 983096u);  // file size
  EXPECT_EQ(U32(bytes_, 10), 54u);     // pixels right after the two headers: no palette
  EXPECT_EQ(U32(bytes_, 14), 40u);     // information header
  EXPECT_EQ(static_cast<std::int32_t>(U32(bytes_, 18)), kMapWidth);
  EXPECT_EQ(static_cast<std::int32_t>(U32(bytes_, 22)), kMapHeight);  // positive: bottom-up
  EXPECT_EQ(U16(bytes_, 26), 1);
  EXPECT_EQ(U16(bytes_, 28), 24);
  EXPECT_EQ(U32(bytes_, 30), 0u);       // uncompressed
  EXPECT_EQ(U32(bytes_, 34), 983042u);  // image size counts the two trailing bytes
  EXPECT_EQ(bytes_[983094], 0);
  EXPECT_EQ(bytes_[983095], 0);

  ASSERT_EQ(map_.Width(), kMapWidth);
  ASSERT_EQ(map_.Height(), kMapHeight);
  // The first stored row is the bottom of the picture.
  const std::vector<std::uint8_t> firstStored(bytes_.begin() + 54, bytes_.begin() + 54 + 1920);
  // A row is 640 x 3 = 1920 bytes, already a multiple of four, so the file's rows carry no padding
  // and can be compared byte for byte with the raster's.
  const std::vector<std::uint8_t> bottom(map_.Row(kMapHeight - 1), map_.Row(kMapHeight - 1) + 1920);
  EXPECT_EQ(firstStored, bottom);
}

// The frame is two pixels deep at the left, right and bottom, but one at the top, where a single
// mountain pixel is let through. The column check covers row 0 as well, so that mountain can only
// stand in columns 2 to 637.
TEST_F(MapAsset, IsFramedBySea) {
  ASSERT_EQ(map_.Width(), kMapWidth);
  for (int y = 0; y < kMapHeight; ++y)
    for (int x : {0, 1, kMapWidth - 2, kMapWidth - 1})
      EXPECT_EQ(map_.Pixel(x, y), kSea) << "column " << x << ", row " << y;
  for (int x = 0; x < kMapWidth; ++x)
    for (int y : {kMapHeight - 2, kMapHeight - 1})
      EXPECT_EQ(map_.Pixel(x, y), kSea) << "column " << x << ", row " << y;
  int mountains = 0;
  for (int x = 0; x < kMapWidth; ++x) {
    const Rgb c = map_.Pixel(x, 0);
    if (c == kMountain)
      ++mountains;
    else
      EXPECT_EQ(c, kSea) << "column " << x << ", row 0";
  }
  EXPECT_LE(mountains, 1);
}

TEST_F(MapAsset, HoldsOneWandererOnLand) {
  ASSERT_EQ(map_.Width(), kMapWidth);
  int white = 0;
  for (int y = 0; y < kMapHeight; ++y)
    for (int x = 0; x < kMapWidth; ++x) white += map_.Pixel(x, y) == kWanderer;
  EXPECT_EQ(white, 1);
  EXPECT_EQ(map_.Pixel(164, 203), kWanderer);
  int landAround = 0;
  // Looks at the four sides only, the same steps the search over all land takes; a way out by a
  // corner alone does not count.
  for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
    landAround += Passable(map_.Pixel(164 + dx, 203 + dy));
  EXPECT_GT(landAround, 0) << "the wanderer is walled in by sea and mountains";
}

TEST_F(MapAsset, UsesTheLegendWithEveryFactionAndFewInertPixels) {
  ASSERT_EQ(map_.Width(), kMapWidth);
  // One slot more than there are factions, so that a faction's number is its index; slot 0 stays
  // unused.
  std::vector<int> perFaction(kFactionCount + 1, 0);
  int sea = 0, mountain = 0, open = 0, route = 0, skip = 0, inert = 0;
  for (int y = 0; y < kMapHeight; ++y)
    for (int x = 0; x < kMapWidth; ++x) {
      const Rgb c = map_.Pixel(x, y);
      switch (ClassOf(c)) {
        case ColourClass::Sea:
          ++sea;
          break;
        case ColourClass::Mountain:
          ++mountain;
          break;
        case ColourClass::OpenLand:
          ++open;
          break;
        case ColourClass::Route:
          ++route;
          break;
        case ColourClass::Faction:
          ++perFaction[FactionOf(c)];
          break;
        // Not counted here: HoldsOneWandererOnLand checks its number and place.
        case ColourClass::Wanderer:
          break;
        case ColourClass::Skip:
          ++skip;
          break;
        case ColourClass::Inert:
          ++inert;
          break;
      }
    }
  for (const Faction& f : kFactions) {
    EXPECT_GT(perFaction[f.number], 0) << "faction " << f.number << " is missing";
    // Territories are sized like the shipped world's, within a factor of two.
    EXPECT_GE(perFaction[f.number] * 2, f.shippedPixels) << "faction " << f.number;
    EXPECT_LE(perFaction[f.number], f.shippedPixels * 2) << "faction " << f.number;
  }
  EXPECT_EQ(skip, 0);
  EXPECT_LE(inert, 100);

  // Shares of the map, in per cent, with room either side.
  const double all = kMapWidth * kMapHeight / 100.0;
  // Limits in per cent, both inclusive. A hundredth of the map is 3276.8 pixels, so the sea's
  // lower limit of 66 asks for at least 216,269 of them.
  struct Share {
    const char* ground;
    int pixels;
    double low, high;
  };
  const Share shares[] = {
      {"sea", sea, 66, 76},
      {"mountain", mountain, 1.5, 5},
      {"open land", open, 15, 25},
      {"route", route, 0.5, 2},
  };
  for (const Share& s : shares) {
    EXPECT_GE(s.pixels / all, s.low) << s.ground;
    EXPECT_LE(s.pixels / all, s.high) << s.ground;
  }
}

// Floods the map from the wanderer's pixel by steps to the four sides, then looks for passable
// pixels the flood did not reach. Land joined to the rest by a corner alone therefore counts as
// stranded.
TEST_F(MapAsset, AllLandIsOneWorldAlongLandAndRoutes) {
  ASSERT_EQ(map_.Width(), kMapWidth);
  std::vector<bool> reached(kMapWidth * kMapHeight, false);
  std::queue<std::pair<int, int>> frontier;
  frontier.push({164, 203});
  // Pixels are numbered row by row: 203 x 640 + 164 = 130084.
  reached[203 * kMapWidth + 164] = true;
  while (!frontier.empty()) {
    const auto [x, y] = frontier.front();
    frontier.pop();
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      const int nx = x + dx, ny = y + dy;
      // Has to come before the next line, which uses the position as an index.
      if (nx < 0 || nx >= kMapWidth || ny < 0 || ny >= kMapHeight) continue;
      if (reached[ny * kMapWidth + nx] || !Passable(map_.Pixel(nx, ny))) continue;
      // Marked when queued, not when taken out, so a pixel with several reached neighbours enters
      // the queue once.
      reached[ny * kMapWidth + nx] = true;
      frontier.push({nx, ny});
    }
  }
  int stranded = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < kMapHeight; ++y)
    for (int x = 0; x < kMapWidth; ++x)
      if (Passable(map_.Pixel(x, y)) && !reached[y * kMapWidth + x]) {
        // Keeps the first stranded pixel in reading order for the message, a place to start
        // looking on the map; both stay -1 when there is none.
        if (stranded++ == 0) firstX = x, firstY = y;
      }
  EXPECT_EQ(stranded, 0) << "first stranded pixel at column " << firstX << ", row " << firstY;
}

}  // namespace
}  // namespace kestrava
