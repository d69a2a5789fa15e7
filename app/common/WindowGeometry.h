#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include "MapFile.h"
#include "MapSize.h"

namespace kestrava {

// The window's client area is the skin at its full size; the stored description's
// ClientWidth and ClientHeight say the same, and the layout test holds the two together.
inline constexpr QSize kSkinSize{870, 580};

// Where the window paints the map onto the skin, and the largest map that fits there.
inline constexpr QPoint kMapOrigin{31, 34};
inline constexpr QRect kMapArea{kMapOrigin, QSize(kMapWidth, kMapHeight)};
// The timeline's place: the strip of bare parchment left of the map's frame, the map's height
// long. The skin has no other room for it: the frame meets the rollers above and below the map,
// and the panel's rows fill the right.
inline constexpr QRect kTimelineArea{17, 36, 9, 508};
// What the window opens: a larger picture is refused by its header, before it is decoded.
inline constexpr PictureLimit kMapAreaLimit{kMapArea.width(), kMapArea.height()};

}  // namespace kestrava
