#include <gtest/gtest.h>

#include <set>

#include "ClassMap.h"
#include "Legend.h"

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

}  // namespace
}  // namespace kestrava
