#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

inline constexpr Rgb kSea{0, 58, 82};
inline constexpr Rgb kMountain{80, 80, 80};
inline constexpr Rgb kOpenLand{0, 128, 0};
inline constexpr Rgb kRoute{41, 49, 16};
inline constexpr Rgb kWanderer{255, 255, 255};
inline constexpr Rgb kSkip{0, 112, 0};

inline constexpr int kFactionCount = 20;

struct Faction {
  int number;                // 1-20, the order in which the sweep tests them
  std::string_view caption;  // UTF-8, shown on the double-move check box
  Rgb colour;
  std::string_view checkBox;   // the double-move switch's control name
  std::string_view censusBox;  // the census box's control name
  int shippedPixels;           // count in the program's world map at start
};

// Towns 1-14, the hidden shop 15, monster races 16-20. Faction 1 is the capital.
inline constexpr std::array<Faction, kFactionCount> kFactions{{
    {1, "ケルダン", {52, 75, 245}, "CheckBox1", "Edit2", 1282},
    {2, "アルベスタ", {0, 0, 255}, "CheckBox2", "Edit3", 1150},
    {3, "ヴァロス", {210, 121, 55}, "CheckBox4", "Edit10", 661},
    {4, "ラムザ", {136, 111, 35}, "CheckBox3", "Edit12", 2078},
    {5, "オズリック", {0, 255, 255}, "CheckBox8", "Edit16", 1414},
    {6, "パルメ", {193, 255, 0}, "CheckBox7", "Edit1", 471},
    {7, "ノルディカ", {34, 199, 214}, "CheckBox6", "Edit8", 654},
    {8, "エルドア", {255, 102, 0}, "CheckBox5", "Edit18", 2770},
    {9, "ベルガ", {197, 172, 216}, "CheckBox16", "Edit19", 818},
    {10, "タスカ", {141, 105, 27}, "CheckBox15", "Edit20", 107},
    {11, "リオネ", {118, 36, 36}, "CheckBox14", "Edit6", 689},
    {12, "シズール", {160, 160, 160}, "CheckBox13", "Edit5", 153},
    {13, "フェルン", {255, 128, 0}, "CheckBox12", "Edit9", 935},
    {14, "ガロ", {0, 0, 0}, "CheckBox11", "Edit7", 1275},
    {15, "隠れ秘薬屋", {255, 0, 255}, "CheckBox10", "Edit15", 31},
    {16, "悪魔族", {255, 0, 0}, "CheckBox9", "Edit4", 156},
    {17, "アンデッド", {51, 51, 51}, "CheckBox20", "Edit11", 113},
    {18, "オーク", {106, 71, 20}, "CheckBox19", "Edit13", 88},
    {19, "爬虫類", {8, 49, 25}, "CheckBox18", "Edit14", 2192},
    {20, "蟻", {170, 48, 48}, "CheckBox17", "Edit17", 16},
}};

inline constexpr const Faction& kCapital = kFactions[0];

// The faction number (1-20) that owns this colour, or 0 for none.
int FactionOf(Rgb c);

ColourClass ClassOf(Rgb c);

}  // namespace kestrava
