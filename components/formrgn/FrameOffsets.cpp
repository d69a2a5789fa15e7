/*
 * Derives border and caption from the size difference: a 816 x 639 window around an 800 x 600
 * client, control at (0, 0), gives bw 8, bx 8, by 31.
 */
#include "FrameOffsets.h"

namespace kestrava {

FrameOffsets ComputeFrameOffsets(QSize windowSize, QSize clientSize, QPoint controlPos) {
  FrameOffsets offsets;
  offsets.bw = (windowSize.width() - clientSize.width()) / 2;
  offsets.bx = offsets.bw + controlPos.x();
  offsets.by = controlPos.y() + (windowSize.height() - clientSize.height()) - offsets.bw;
  return offsets;
}

}  // namespace kestrava
