/*
 * Swaps Qt's message handler for one that queues messages and turns a fatal one into a single line
 * on stderr and exit status 1. Opened, called directly or by the destructor, puts the earlier
 * handler back and replays the queue in order. The queue is global because a Qt handler is a plain
 * function with no object to reach.
 */
#include "DisplayGuard.h"

#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace kestrava {
namespace {

struct Held {
  QtMsgType type;
  QString text;
};
std::mutex heldMutex;
std::vector<Held> held;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void HoldOrExit(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line =
        "kestrava: no display: " + NoDisplayReason() + ", the headless simulator is kestrava-sim\n";
    // write and _exit bypass stdio buffers, static destructors and atexit handlers, so no cleanup
    // runs on a half-built application.
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(1);
  }
  std::lock_guard lock(heldMutex);
  held.push_back({type, text});
}

}  // namespace

std::string NoDisplayReason() {
  const std::string platform = Environment("QT_QPA_PLATFORM");
  // rfind from position 0 is a prefix test: "wayland-egl" goes on to the display checks,
  // "offscreen" is reported as the plugin.
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
    return "the platform plugin \"" + platform + "\" cannot start";
  const std::string display = Environment("DISPLAY");
  const std::string wayland = Environment("WAYLAND_DISPLAY");
  if (display.empty() && wayland.empty()) return "DISPLAY is not set";
  if (!display.empty()) return "cannot open the display \"" + display + "\"";
  return "cannot open the Wayland display \"" + wayland + "\"";
}

DisplayGuard::DisplayGuard() : previous_(qInstallMessageHandler(HoldOrExit)), active_(true) {}

DisplayGuard::~DisplayGuard() { Opened(); }

void DisplayGuard::Opened() {
  if (!active_) return;
  active_ = false;
  // Restored before the replay, or qt_message_output would hand the messages back to HoldOrExit.
  qInstallMessageHandler(previous_);
  std::vector<Held> messages;
  {
    std::lock_guard lock(heldMutex);
    messages.swap(held);
  }
  const QMessageLogContext context;
  for (const Held& message : messages) qt_message_output(message.type, context, message.text);
}

}  // namespace kestrava
