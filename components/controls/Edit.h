#pragma once

#include <QLineEdit>
#include <cstdint>

// A one-line edit box with the published properties of the stored description. `Color` is the
// background behind the text, `FontColor` the text's own colour.
class TEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(quint32 Color READ Color WRITE SetColor)
  Q_PROPERTY(quint32 FontColor READ FontColor WRITE SetFontColor)
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)

 public:
  Q_INVOKABLE explicit TEdit(QWidget* parent = nullptr);

  QString Text() const { return text(); }
  void SetText(const QString& value) { setText(value); }
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
  quint32 Color() const { return FColor; }
  void SetColor(quint32 color);
  quint32 FontColor() const { return FFontColor; }
  void SetFontColor(quint32 color);
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int order) { FTabOrder = order; }

 private:
  quint32 FColor;
  quint32 FFontColor;
  int FTabOrder = -1;
};
