#include "OffscreenGui.h"

#include <QGuiApplication>

namespace kestrava::simcli {

OffscreenGui::OffscreenGui() {
  // Set whatever the environment says: a tool that never shows a window must not depend on
  // a display being there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

OffscreenGui::~OffscreenGui() = default;

}  // namespace kestrava::simcli
