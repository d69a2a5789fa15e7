#pragma once

#include <QImage>
#include <QRgb>

namespace kestrava::assetgen {

inline constexpr int kSkinWidth = 870;
inline constexpr int kSkinHeight = 580;
// Where the window paints the map: columns 31-670, rows 34-545.
inline constexpr int kMapLeft = 31;
inline constexpr int kMapTop = 34;
inline constexpr int kMapRight = kMapLeft + 640;  // exclusive
inline constexpr int kMapBottom = kMapTop + 512;  // exclusive
// The window cuts this colour away.
inline constexpr QRgb kCutAway = 0xFFFF00FF;

// The parchment scroll: a sheet between two rollers, the map's framed place, the faction
// panel's row guides and the buttons' plate. Every pixel is either exactly kCutAway or part
// of the scroll, never a blend of the two.
QImage DrawSkin();

}  // namespace kestrava::assetgen
