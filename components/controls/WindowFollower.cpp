#include "WindowFollower.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace kestrava {

void WindowFollower::Begin(QWidget* window, QPoint pressGlobal) {
  End();
  FWindow = window;
  FPressGlobal = pressGlobal;
  FStartPos = window->pos();
  QCoreApplication::instance()->installEventFilter(this);
}

void WindowFollower::End() {
  if (!FWindow) return;
  FWindow = nullptr;
  QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowFollower::eventFilter(QObject* watched, QEvent* event) {
  // Every mouse event reaches the application once per receiving window and once more per
  // widget; only the widget deliveries are looked at, so each motion moves the window once.
  if (!FWindow || !watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (!(mouse->buttons() & Qt::LeftButton)) {
        End();
        break;
      }
      FWindow->move(FStartPos + (mouse->globalPosition().toPoint() - FPressGlobal));
      break;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) End();
      break;
    case QEvent::ApplicationDeactivate:
      End();
      break;
    default:
      break;
  }
  return false;
}

}  // namespace kestrava
