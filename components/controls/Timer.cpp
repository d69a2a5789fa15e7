#include "Timer.h"

#include <QElapsedTimer>
#include <algorithm>

TTimer::TTimer(QObject* parent) : QObject(parent) {
  FTimer.setTimerType(Qt::PreciseTimer);
  FTimer.setSingleShot(true);
  connect(&FTimer, &QTimer::timeout, this, &TTimer::Tick);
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

void TTimer::Tick() {
  QElapsedTimer handler;
  handler.start();
  emit OnTimer();
  // The handler may have stopped the timer, or restarted it by changing a property.
  if (!FEnabled || FInterval <= 0 || FTimer.isActive()) return;
  FTimer.start(static_cast<int>(std::max<qint64>(0, FInterval - handler.elapsed())));
}
