#include "OffscreenGui.h"

#include <QGuiApplication>
#include <cstdio>

namespace kestrava::simcli {

namespace {

// Qt's warnings about the environment (no runtime folder, no session bus) are not the
// user's concern and would break --quiet; only its errors are shown.
void ErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "kestrava-sim: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

OffscreenGui::OffscreenGui() {
  qInstallMessageHandler(ErrorsOnly);
  // Set whatever the environment says: a tool that never shows a window must not depend on
  // a display being there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

OffscreenGui::~OffscreenGui() = default;

}  // namespace kestrava::simcli
