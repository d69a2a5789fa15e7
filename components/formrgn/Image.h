#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// An image control: shows its picture unscaled at (0, 0) and reports mouse presses and clicks.
// Serves as the skin under the window and as the picture buttons. Global namespace: the stored
// window description names the class "TImage".
class TImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QImage Picture READ Picture WRITE SetPicture)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)

 public:
  Q_INVOKABLE explicit TImage(QWidget* parent = nullptr);

  const QImage& Picture() const { return FPicture; }
  void SetPicture(const QImage& picture);
  // The picture itself, for drawing onto it; call update() afterwards to show the change.
  QImage& PictureBitmap() { return FPicture; }

  // When true the control takes the picture's size, now and whenever the picture changes.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool autoSize);

  // The tool-tip text, shown only while ShowHint is true.
  QString Hint() const { return FHint; }
  void SetHint(const QString& hint);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool showHint);

  QSize sizeHint() const override;

 signals:
  // Left button pressed and released inside the control.
  void OnClick();
  // Every press, the second press of a double click included. Shift holds the buttons down
  // (the pressed one included); X and Y are picture coordinates.
  void OnMouseDown(Qt::MouseButton Button, Qt::MouseButtons Shift, int X, int Y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FitToPicture();
  void UpdateToolTip();
  void ReportPress(QMouseEvent* event);

  QImage FPicture;
  bool FAutoSize = false;
  QString FHint;
  bool FShowHint = false;
  bool FClickArmed = false;  // a left press began inside and has not been released yet
};
