#include "FrameOffsets.h"

namespace kestrava {

FrameOffsets ComputeFrameOffsets(QSize window_size, QSize client_size, QPoint control_pos) {
  FrameOffsets offsets;
  offsets.bw = (window_size.width() - client_size.width()) / 2;
  offsets.bx = offsets.bw + control_pos.x();
  offsets.by = control_pos.y() + (window_size.height() - client_size.height()) - offsets.bw;
  return offsets;
}

}  // namespace kestrava
