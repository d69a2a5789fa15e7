/*
 * Gives the tests a form, a control and a timer whose properties, signals and slots can be looked
 * up by name through Qt's meta-object system. The reader fills the properties and connects the
 * signals of the components to the form's slots. A test then emits a signal and looks at what the
 * form's slots recorded.
 */
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

// Small component classes standing in for the window's real ones, so the reader is tested on
// its own.

class TFixtureForm : public QWidget {
  Q_OBJECT
 public:
  Q_INVOKABLE explicit TFixtureForm(QWidget* parent = nullptr) : QWidget(parent) {}

  int created = 0;
  int clicks = 0;
  std::vector<int> mouseDown;  // button, buttons, x, y of the last press

 signals:
  void OnCreate();

 public slots:
  void FormCreate() { ++created; }
  void Image2Click() { ++clicks; }
  void FormRgn1MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y) {
    mouseDown = {int(button), int(buttons), x, y};
  }
};

class TFixtureControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER Caption)
  Q_PROPERTY(bool Checked MEMBER Checked)
  Q_PROPERTY(quint32 Color MEMBER Color)
  Q_PROPERTY(int TabOrder MEMBER TabOrder)
  Q_PROPERTY(QImage Picture MEMBER Picture)
  Q_PROPERTY(int ReadOnlyCount READ ReadOnlyCount)
 public:
  Q_INVOKABLE explicit TFixtureControl(QWidget* parent = nullptr) : QWidget(parent) {}
  // The property has neither WRITE nor MEMBER, so a stream that sets it must be refused.
  int ReadOnlyCount() const { return 0; }

  QString Caption;
  bool Checked = false;
  quint32 Color = 0;
  int TabOrder = -1;
  QImage Picture;

 signals:
  void OnClick();
  void OnMouseDown(Qt::MouseButton Button, Qt::MouseButtons Shift, int X, int Y);
};

class TFixtureTimer : public QObject {
  Q_OBJECT
 public:
  enum Speed { Slow, Fast };
  // Registers the keys with the meta-object system, so that a stored name such as Fast can be
  // turned into its value.
  Q_ENUM(Speed)

 private:
  Q_PROPERTY(int Interval MEMBER Interval)
  Q_PROPERTY(bool Enabled MEMBER Enabled)
  Q_PROPERTY(Speed Pace MEMBER Pace)
  Q_PROPERTY(QByteArray Blob MEMBER Blob)

 public:
  Q_INVOKABLE explicit TFixtureTimer(QObject* parent = nullptr) : QObject(parent) {}

  // These defaults differ from what the round-trip description stores (1, False, Fast), so a
  // property left unset shows up.
  int Interval = 1000;
  bool Enabled = true;
  Speed Pace = Slow;
  QByteArray Blob;

 signals:
  void OnTimer();
};
