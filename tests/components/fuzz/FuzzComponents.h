/*
 * Gives a form, a control and a non-visual object whose properties, slots and signals can be
 * reached by name through Qt's meta-object system. The form's slots take the same parameters as
 * the control's signals, so FormClick fits OnClick and FormMove fits OnMove. The Q_INVOKABLE
 * constructors let an instance be made from its meta-object alone.
 */
#pragma once

#include <QByteArray>
#include <QWidget>

// Component classes of each kind the reader handles: a form with handlers, a control, a
// non-visual component with an enumeration.

class TFuzzForm : public QWidget {
  Q_OBJECT
 public:
  Q_INVOKABLE explicit TFuzzForm(QWidget* parent = nullptr) : QWidget(parent) {}

 public slots:
  void FormClick() {}
  void FormMove(int, int) {}
};

class TFuzzControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER Caption)
  Q_PROPERTY(bool Checked MEMBER Checked)
  Q_PROPERTY(quint32 Color MEMBER Color)
 public:
  Q_INVOKABLE explicit TFuzzControl(QWidget* parent = nullptr) : QWidget(parent) {}
  QString Caption;
  bool Checked = false;
  quint32 Color = 0;

 signals:
  void OnClick();
  void OnMove(int x, int y);
};

class TFuzzTimer : public QObject {
  Q_OBJECT
 public:
  enum Speed { Slow, Fast };
  // Registers the key names with the meta-object, so a Pace value can be converted from the text
  // Slow or Fast.
  Q_ENUM(Speed)

 private:
  Q_PROPERTY(int Interval MEMBER Interval)
  Q_PROPERTY(Speed Pace MEMBER Pace)
  Q_PROPERTY(QByteArray Blob MEMBER Blob)

 public:
  Q_INVOKABLE explicit TFuzzTimer(QObject* parent = nullptr) : QObject(parent) {}
  int Interval = 0;
  Speed Pace = Slow;
  QByteArray Blob;

 signals:
  void OnTimer();
};
