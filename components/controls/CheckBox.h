#pragma once

#include <QCheckBox>
#include <cstdint>

// A check box with the published properties of the stored description. OnClick fires when the
// user toggles it (mouse or keyboard), not when Checked is set in code.
class TCheckBox : public QCheckBox {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(quint32 Color READ Color WRITE SetColor)
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)

 public:
  Q_INVOKABLE explicit TCheckBox(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) { setChecked(checked); }
  quint32 Color() const { return FColor; }
  void SetColor(quint32 color);
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int order) { FTabOrder = order; }

 signals:
  void OnClick();

 private:
  quint32 FColor;
  int FTabOrder = -1;
};
