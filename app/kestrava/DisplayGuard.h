#pragma once

#include <QtGlobal>
#include <string>

namespace kestrava {

// Held while the application object is built: when no display can be opened (DISPLAY unset
// or pointing nowhere, a platform plugin that cannot start), the program prints one line
// naming the fault and the headless simulator and exits with status 1, instead of Qt's
// abort. Qt's other messages of that moment are passed on once the display is open.
class DisplayGuard {
 public:
  DisplayGuard();
  ~DisplayGuard();
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;

  // The application object exists: messages go to Qt's handler again.
  void Opened();

 private:
  QtMessageHandler previous_ = nullptr;
  bool active_ = false;
};

// What stands in the line for the display that could not be opened.
std::string NoDisplayReason();

}  // namespace kestrava
