#pragma once

#include <array>
#include <string_view>

#include "Legend.h"

// The window's controls for each faction, index k - 1 for faction k. The names do not follow
// the faction numbers: each faction uses exactly the pair the stored description gives it.
struct FactionControls {
  std::string_view checkBox;   // the double-move switch
  std::string_view censusBox;  // the census figure
};

inline constexpr std::array<FactionControls, kestrava::kFactionCount> kFactionControls{{
    {"CheckBox1", "Edit2"},    // 1
    {"CheckBox2", "Edit3"},    // 2
    {"CheckBox4", "Edit10"},   // 3
    {"CheckBox3", "Edit12"},   // 4
    {"CheckBox8", "Edit16"},   // 5
    {"CheckBox7", "Edit1"},    // 6
    {"CheckBox6", "Edit8"},    // 7
    {"CheckBox5", "Edit18"},   // 8
    {"CheckBox16", "Edit19"},  // 9
    {"CheckBox15", "Edit20"},  // 10
    {"CheckBox14", "Edit6"},   // 11
    {"CheckBox13", "Edit5"},   // 12
    {"CheckBox12", "Edit9"},   // 13
    {"CheckBox11", "Edit7"},   // 14
    {"CheckBox10", "Edit15"},  // 15
    {"CheckBox9", "Edit4"},    // 16
    {"CheckBox20", "Edit11"},  // 17
    {"CheckBox19", "Edit13"},  // 18
    {"CheckBox18", "Edit14"},  // 19
    {"CheckBox17", "Edit17"},  // 20
}};
