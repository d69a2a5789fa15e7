/*
 * Drives a form's life from creation to destruction. DoCreate chains the tab stops, runs Loaded
 * and then emits OnCreate; showing and activation later place the window and give it focus. Three
 * flags limit the placing, the first focus and OnDestroy to one time each.
 */
#include "Form.h"

#include <QEvent>
#include <QScreen>
#include <QVariant>
#include <algorithm>

#include "ErrorBox.h"

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

void TForm::DoCreate() {
  ApplyTabOrder();
  // An exception from Loaded is reported here, so OnCreate still fires after it.
  kestrava::RunHandler([this] { Loaded(); });
  emit OnCreate();
}

void TForm::DoDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  emit OnDestroy();
}

QList<QWidget*> TForm::TabStops() const {
  QList<QWidget*> stops;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The property is invalid on a child without a TabOrder, and a negative value also keeps a
    // control out.
    const QVariant order = child->property("TabOrder");
    if (order.isValid() && order.toInt() >= 0) stops.append(child);
  }
  // Stable, so controls sharing a TabOrder keep their child order.
  std::stable_sort(stops.begin(), stops.end(), [](QWidget* a, QWidget* b) {
    return a->property("TabOrder").toInt() < b->property("TabOrder").toInt();
  });
  return stops;
}

void TForm::ApplyTabOrder() {
  const QList<QWidget*> stops = TabStops();
  for (qsizetype i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

bool TForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) {
    if (!FFocusGiven) {
      FFocusGiven = true;
      const QList<QWidget*> stops = TabStops();
      if (!stops.isEmpty()) stops.front()->setFocus(Qt::ActiveWindowFocusReason);
    }
    emit OnActivate();
  }
  return handled;
}

void TForm::showEvent(QShowEvent* event) {
  // Only the first show centres the form; hiding and showing it again leaves its position alone.
  if (!FPlaced) {
    FPlaced = true;
    CentreOnScreen();
  }
  QWidget::showEvent(event);
}

void TForm::CentreOnScreen() {
  const QScreen* onScreen = screen();
  if (onScreen == nullptr) return;
  const QRect area = onScreen->geometry();
  const QSize outer = frameGeometry().size();
  move(area.x() + (area.width() - outer.width()) / 2,
       area.y() + (area.height() - outer.height()) / 2);
}
