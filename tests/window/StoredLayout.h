#pragma once

#include <QColor>
#include <QRect>

// The places and colours of the stored window description, as the window tests check them:
// the one copy every test of the window reads.
namespace kestrava::window_test {

// The check boxes' background and the skin's parchment around the controls.
inline const QColor kParchment(230, 214, 165);
inline constexpr unsigned kParchmentStored = 10868454;  // RGB(230, 214, 165) as stored

// Faction k's row of the panel: its double-move box and its census box.
constexpr int FactionRowTop(int faction) { return 40 + 24 * (faction - 1); }
constexpr QRect DoubleMoveBox(int faction) { return {676, FactionRowTop(faction), 89, 17}; }
constexpr QRect CensusBox(int faction) { return {772, FactionRowTop(faction), 65, 20}; }
// The census box without its two-pixel frame: the faction's colour alone.
constexpr QRect CensusBoxInside(int faction) { return CensusBox(faction).adjusted(2, 2, -2, -2); }

// The favouritism check box on the lower roller.
inline constexpr QRect kFavourBox{36, 560, 205, 17};

// The picture buttons.
inline constexpr QRect kExitButton{776, 528, 57, 16};
inline constexpr QRect kStartButton{680, 516, 57, 16};
inline constexpr QRect kStopButton{680, 532, 57, 16};

}  // namespace kestrava::window_test
