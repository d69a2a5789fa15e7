#pragma once

#include <QString>
#include <QWidget>

// The base of the program's forms. The stored description builds the controls as children;
// then DoCreate runs, which lets the form bind its controls (Loaded), puts the controls that
// have a TabOrder into that order and fires OnCreate. OnActivate fires on every activation of
// the window; the first one also gives the focus to the first tab stop. OnDestroy fires once,
// from DoDestroy, while the form is still whole. A form opens centred on its screen.
class TForm : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit TForm(QWidget* parent = nullptr);

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }

  void DoCreate();
  void DoDestroy();

  // The child controls with a TabOrder of 0 or more, in that order.
  QList<QWidget*> TabStops() const;

 signals:
  void OnCreate();
  void OnActivate();
  void OnDestroy();

 protected:
  // Runs before OnCreate, once every control exists.
  virtual void Loaded() {}

  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyTabOrder();
  void CentreOnScreen();

  bool FFocusGiven = false;
  bool FPlaced = false;
  bool FDestroyed = false;
};
