#pragma once

#include <QImage>
#include <QRgb>

#include "WindowGeometry.h"

namespace kestrava::assetgen {

inline constexpr int kSkinWidth = kSkinSize.width();
inline constexpr int kSkinHeight = kSkinSize.height();
// Where the window paints the map: columns 31-670, rows 34-545.
inline constexpr int kMapLeft = kMapArea.left();
inline constexpr int kMapTop = kMapArea.top();
inline constexpr int kMapRight = kMapLeft + kMapArea.width();   // exclusive
inline constexpr int kMapBottom = kMapTop + kMapArea.height();  // exclusive
// The window cuts this colour away.
inline constexpr QRgb kCutAway = 0xFFFF00FF;

// The parchment scroll: a sheet between two rollers, the map's framed place, the faction
// panel's row guides and the buttons' plate. Every pixel is either exactly kCutAway or part
// of the scroll, never a blend of the two.
QImage DrawSkin();

}  // namespace kestrava::assetgen
