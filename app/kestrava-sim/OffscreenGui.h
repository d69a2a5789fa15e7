#pragma once

#include <memory>

class QGuiApplication;

namespace kestrava::simcli {

// QPainter needs a QGuiApplication to draw text. This one uses the offscreen platform, so
// plotting works without a display and never opens a window.
class OffscreenGui {
 public:
  OffscreenGui();
  ~OffscreenGui();
  OffscreenGui(const OffscreenGui&) = delete;
  OffscreenGui& operator=(const OffscreenGui&) = delete;

 private:
  int argc_ = 1;
  char name_[16] = "kestrava-sim";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace kestrava::simcli
