#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "Colour.h"

namespace kestrava {

// What a pixel's exact colour says about the ground.
enum class ColourClass : std::uint8_t {
  Sea,       // never changes; blocks spreads
  Mountain,  // never changes; blocks spreads
  OpenLand,  // free land: taken without contest
  Route,     // free land; the only way across water
  Faction,   // spreads and is contested
  Wanderer,  // moves; blocks spreads
  Skip,      // skipped by the sweep, but contested
  Inert,     // any other colour: never spreads, contested
};

// What the rules ask of a class.
constexpr bool BlocksSpreads(ColourClass c) {
  return c == ColourClass::Sea || c == ColourClass::Mountain || c == ColourClass::Wanderer;
}
constexpr bool IsFreeLand(ColourClass c) {
  return c == ColourClass::OpenLand || c == ColourClass::Route;
}
constexpr bool Spreads(ColourClass c) {
  return c == ColourClass::Faction || c == ColourClass::Wanderer;
}

// The ground that no faction holds: each class but Faction and Inert has one colour.
struct Ground {
  ColourClass kind;
  Rgb colour;
};

inline constexpr std::array<Ground, 6> kGrounds{{
    {ColourClass::Sea, {0, 58, 82}},
    {ColourClass::Mountain, {80, 80, 80}},
    {ColourClass::OpenLand, {0, 128, 0}},
    {ColourClass::Route, {41, 49, 16}},
    {ColourClass::Wanderer, {255, 255, 255}},
    {ColourClass::Skip, {0, 112, 0}},
}};

constexpr Rgb GroundColour(ColourClass kind) {
  for (const Ground& g : kGrounds) {
    if (g.kind == kind) return g.colour;
  }
  throw "a class without a colour of its own";  // not a constant expression: fails to build
}

// Whether a pixel of this colour blocks spreads, or is free land: the class's rules above asked
// of a colour. Only grounds block or are free, so only their colours are compared, as packed
// colours: one compare for each ground that passes the test, written out by the fold so that the
// plain sweep, built at -O2, does no more.
template <bool (*kTest)(ColourClass), std::size_t... kI>
constexpr bool IsGroundWhere(std::uint32_t packed, std::index_sequence<kI...>) {
  return ((kTest(kGrounds[kI].kind) && Packed(kGrounds[kI].colour) == packed) || ...);
}
constexpr bool BlocksSpreads(Rgb c) {
  return IsGroundWhere<BlocksSpreads>(Packed(c), std::make_index_sequence<kGrounds.size()>{});
}
constexpr bool IsFreeLand(Rgb c) {
  return IsGroundWhere<IsFreeLand>(Packed(c), std::make_index_sequence<kGrounds.size()>{});
}
static_assert(!BlocksSpreads(ColourClass::Faction) && !BlocksSpreads(ColourClass::Inert) &&
              !IsFreeLand(ColourClass::Faction) && !IsFreeLand(ColourClass::Inert));

inline constexpr Rgb kSea = GroundColour(ColourClass::Sea);
inline constexpr Rgb kMountain = GroundColour(ColourClass::Mountain);
inline constexpr Rgb kOpenLand = GroundColour(ColourClass::OpenLand);
inline constexpr Rgb kRoute = GroundColour(ColourClass::Route);
inline constexpr Rgb kWanderer = GroundColour(ColourClass::Wanderer);
inline constexpr Rgb kSkip = GroundColour(ColourClass::Skip);

inline constexpr int kFactionCount = 20;

struct Faction {
  int number;                // 1-20, the order in which the sweep tests them
  std::string_view caption;  // UTF-8, shown on the double-move check box
  Rgb colour;
  int shippedPixels;  // count in the program's world map at start
};

// Towns 1-14, the hidden shop 15, monster races 16-20. Faction 1 is the capital.
inline constexpr std::array<Faction, kFactionCount> kFactions{{
    {1, "ケルダン", {52, 75, 245}, 1282},   {2, "アルベスタ", {0, 0, 255}, 1150},
    {3, "ヴァロス", {210, 121, 55}, 661},   {4, "ラムザ", {136, 111, 35}, 2078},
    {5, "オズリック", {0, 255, 255}, 1414}, {6, "パルメ", {193, 255, 0}, 471},
    {7, "ノルディカ", {34, 199, 214}, 654}, {8, "エルドア", {255, 102, 0}, 2770},
    {9, "ベルガ", {197, 172, 216}, 818},    {10, "タスカ", {141, 105, 27}, 107},
    {11, "リオネ", {118, 36, 36}, 689},     {12, "シズール", {160, 160, 160}, 153},
    {13, "フェルン", {255, 128, 0}, 935},   {14, "ガロ", {0, 0, 0}, 1275},
    {15, "隠れ秘薬屋", {255, 0, 255}, 31},  {16, "悪魔族", {255, 0, 0}, 156},
    {17, "アンデッド", {51, 51, 51}, 113},  {18, "オーク", {106, 71, 20}, 88},
    {19, "爬虫類", {8, 49, 25}, 2192},      {20, "蟻", {170, 48, 48}, 16},
}};

inline constexpr const Faction& kCapital = kFactions[0];

// Every colour with a meaning, built from the two tables above: the grounds, then the
// factions in their order. Any colour not in it is inert.
struct LegendEntry {
  Rgb colour;
  ColourClass kind;
  int faction;  // 1-20, or 0 for ground
};

inline constexpr int kLegendSize = static_cast<int>(kGrounds.size()) + kFactionCount;

constexpr std::array<LegendEntry, kLegendSize> MakeLegend() {
  std::array<LegendEntry, kLegendSize> legend{};
  int i = 0;
  for (const Ground& g : kGrounds) legend[i++] = {g.colour, g.kind, 0};
  for (const Faction& f : kFactions) legend[i++] = {f.colour, ColourClass::Faction, f.number};
  return legend;
}

inline constexpr std::array<LegendEntry, kLegendSize> kLegend = MakeLegend();

constexpr bool ColoursDistinct() {
  for (int i = 0; i < kLegendSize; ++i)
    for (int j = i + 1; j < kLegendSize; ++j)
      if (kLegend[i].colour == kLegend[j].colour) return false;
  return true;
}
static_assert(ColoursDistinct(), "a colour may mean one thing only");

// The legend's entry for this colour, or null for an inert colour.
constexpr const LegendEntry* LegendOf(Rgb c) {
  for (const LegendEntry& e : kLegend) {
    if (e.colour == c) return &e;
  }
  return nullptr;
}

// The faction number (1-20) that owns this colour, or 0 for none.
constexpr int FactionOf(Rgb c) {
  const LegendEntry* e = LegendOf(c);
  return e ? e->faction : 0;
}

constexpr ColourClass ClassOf(Rgb c) {
  const LegendEntry* e = LegendOf(c);
  return e ? e->kind : ColourClass::Inert;
}

}  // namespace kestrava
