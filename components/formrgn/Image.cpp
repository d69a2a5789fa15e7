/*
 * Draws a picture at its own size and turns mouse events into signals. The setters store a value,
 * then bring size or tool tip into line with it; a left press arms a click that the release
 * completes.
 */
#include "Image.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(const QImage& picture) {
  FPicture = picture;
  FitToPicture();
  update();
}

void TImage::SetAutoSize(bool autoSize) {
  FAutoSize = autoSize;
  FitToPicture();
}

void TImage::SetHint(const QString& hint) {
  FHint = hint;
  UpdateToolTip();
}

void TImage::SetShowHint(bool showHint) {
  FShowHint = showHint;
  UpdateToolTip();
}

QSize TImage::sizeHint() const { return FPicture.isNull() ? QWidget::sizeHint() : FPicture.size(); }

void TImage::FitToPicture() {
  // A null picture has no size to take, so the control keeps its own.
  if (FAutoSize && !FPicture.isNull()) resize(FPicture.size());
}

void TImage::UpdateToolTip() { setToolTip(FShowHint ? FHint : QString()); }

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, FPicture);
}

void TImage::ReportPress(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit OnMouseDown(event->button(), event->buttons(), at.x(), at.y());
}

void TImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FClickArmed = true;
  ReportPress(event);
}

// The second press of a double click is a press like any other, but it does not make a
// second click on release.
void TImage::mouseDoubleClickEvent(QMouseEvent* event) { ReportPress(event); }

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A release outside the control, or after the second press of a double click, which leaves the
  // flag unset, gives no click.
  const bool clicked = FClickArmed && rect().contains(event->position().toPoint());
  FClickArmed = false;
  if (clicked) emit OnClick();
}
