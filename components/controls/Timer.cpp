#include "Timer.h"

TTimer::TTimer(QObject* parent) : QObject(parent) {
  FTimer.setTimerType(Qt::PreciseTimer);
  connect(&FTimer, &QTimer::timeout, this, &TTimer::OnTimer);
  Update();
}

void TTimer::SetInterval(int milliseconds) {
  if (milliseconds == FInterval) return;
  FInterval = milliseconds;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  Update();
}

// A zero interval stops the timer, as does Enabled false.
void TTimer::Update() {
  if (FEnabled && FInterval > 0) {
    FTimer.start(FInterval);
  } else {
    FTimer.stop();
  }
}
