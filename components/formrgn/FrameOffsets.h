#pragma once

#include <QPoint>
#include <QSize>

namespace kestrava {

// Where picture pixel (x, y) of a control lands in its window's coordinates, frame included:
// (x + bx, y + by). The left, right and bottom frame are taken to be bw wide; the caption bar
// and the top frame fill the rest of the height difference.
struct FrameOffsets {
  int bw = 0;
  int bx = 0;
  int by = 0;
};

// windowSize includes the frame, clientSize does not; controlPos is the control's Left, Top.
FrameOffsets ComputeFrameOffsets(QSize windowSize, QSize clientSize, QPoint controlPos);

}  // namespace kestrava
