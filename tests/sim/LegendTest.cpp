#include <gtest/gtest.h>

#include <set>

#include "ClassMap.h"
#include "Legend.h"
#include "Raster.h"

namespace kestrava {
namespace {

TEST(Legend, ClassifiesEveryKindOfGround) {
  const std::pair<Rgb, ColourClass> cases[] = {
      {kSea, ColourClass::Sea},           {kMountain, ColourClass::Mountain},
      {kOpenLand, ColourClass::OpenLand}, {kRoute, ColourClass::Route},
      {kWanderer, ColourClass::Wanderer}, {kSkip, ColourClass::Skip},
      {{0, 0, 0}, ColourClass::Faction},  {{255, 0, 255}, ColourClass::Faction},
      {{0, 129, 0}, ColourClass::Inert},  {{254, 255, 255}, ColourClass::Inert},
  };
  for (const auto& [colour, expected] : cases) {
    EXPECT_EQ(ClassOf(colour), expected)
        << int(colour.r) << "," << int(colour.g) << "," << int(colour.b);
  }
}

TEST(Legend, FactionColoursAreDistinctAndNumberedInOrder) {
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < kFactions.size(); ++i) {
    EXPECT_EQ(kFactions[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(FactionOf(kFactions[i].colour), kFactions[i].number);
    colours.insert(Packed(kFactions[i].colour));
  }
  EXPECT_EQ(colours.size(), kFactions.size());
}

// The class map's hash is built from the same legend: every colour in it finds its own code,
// and every colour one step off in any byte is inert.
TEST(Legend, ClassMapHashKnowsEveryLegendColourAndNothingNear) {
  for (const LegendEntry& e : kLegend) {
    EXPECT_EQ(ClassOfKey(MemoryKey(e.colour)), pixel_class::Of(e))
        << int(e.colour.r) << "," << int(e.colour.g) << "," << int(e.colour.b);
    for (int byte = 0; byte < 3; ++byte) {
      for (const int step : {1, -1, 0x80}) {
        Rgb near = e.colour;
        std::uint8_t& b = byte == 0 ? near.r : byte == 1 ? near.g : near.b;
        b = static_cast<std::uint8_t>(b + step);
        if (LegendOf(near) != nullptr) continue;
        EXPECT_EQ(ClassOfKey(MemoryKey(near)), pixel_class::kInert)
            << int(near.r) << "," << int(near.g) << "," << int(near.b);
      }
    }
  }
}

TEST(Legend, PacksBlueHighAndRedLow) {
  EXPECT_EQ(Packed(kSea), 0x523A00u);
  EXPECT_EQ(Packed(kCapital.colour), 16075572u);
  EXPECT_EQ(Unpacked(0x103129), kRoute);
}

// The memory key is what a little-endian load of a raster pixel's bytes gives, masked to 24 bits.
TEST(Legend, MemoryKeyIsAPixelsBytesLoadedInPlace) {
  for (const Rgb colour : {kSea, kRoute, kCapital.colour, Rgb{1, 2, 3}}) {
    Raster raster(2, 1);
    raster.SetPixel(0, 0, colour);
    std::uint32_t loaded = 0;
    for (int i = 0; i < 3; ++i) loaded |= std::uint32_t{raster.Row(0)[i]} << (8 * i);
    EXPECT_EQ(MemoryKey(colour), loaded);
  }
  EXPECT_EQ(MemoryKey(Rgb{1, 2, 3}), 0x010203u);
  EXPECT_EQ(Packed(Rgb{1, 2, 3}), 0x030201u);
}

// What the plain sweep asks of a colour says what the legend's class says, for every colour in
// the legend and for colours one step off them.
TEST(Legend, ColourQuestionsAgreeWithTheClasses) {
  for (const LegendEntry& e : kLegend) {
    for (const int step : {0, 1, -1}) {
      Rgb colour = e.colour;
      colour.g = static_cast<std::uint8_t>(colour.g + step);
      const ColourClass kind = ClassOf(colour);
      EXPECT_EQ(BlocksSpreads(colour), BlocksSpreads(kind))
          << int(colour.r) << "," << int(colour.g) << "," << int(colour.b);
      EXPECT_EQ(IsFreeLand(colour), IsFreeLand(kind))
          << int(colour.r) << "," << int(colour.g) << "," << int(colour.b);
    }
  }
  EXPECT_TRUE(BlocksSpreads(kSea) && BlocksSpreads(kMountain) && BlocksSpreads(kWanderer));
  EXPECT_FALSE(BlocksSpreads(kSkip) || BlocksSpreads(kOpenLand) || BlocksSpreads(kCapital.colour));
  EXPECT_TRUE(IsFreeLand(kOpenLand) && IsFreeLand(kRoute));
  EXPECT_FALSE(IsFreeLand(kSkip) || IsFreeLand(kSea));
}

}  // namespace
}  // namespace kestrava
