#pragma once

#include <QObject>
#include <QTimer>

// A non-visual timer component: OnTimer every Interval milliseconds while Enabled. It uses a
// precise timer, since the window asks for 1 ms ticks. The next tick is due Interval after the
// previous one began, so a handler that takes longer than Interval is called again as soon as
// the pending window events are handled, not a whole Interval later. Enabled starts true, as a
// freshly placed timer runs; the stored description switches it off.
class TTimer : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

 public:
  Q_INVOKABLE explicit TTimer(QObject* parent = nullptr);

  int Interval() const { return FInterval; }
  void SetInterval(int milliseconds);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  bool Running() const { return FTimer.isActive(); }

 signals:
  void OnTimer();

 private:
  void Update();
  void Tick();

  QTimer FTimer;
  int FInterval = 1000;
  bool FEnabled = true;
};
