#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace kestrava {

// Moves a top-level window with the mouse until the left button is released: the interactive
// move a window manager performs, for servers that have none.
class WindowFollower : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // `pressGlobal` is where the left button went down, in screen coordinates.
  void Begin(QWidget* window, QPoint pressGlobal);
  bool Active() const { return FWindow != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void End();

  QPointer<QWidget> FWindow;
  QPoint FPressGlobal;
  QPoint FStartPos;
};

}  // namespace kestrava
