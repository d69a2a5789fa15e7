#include "CheckBox.h"

#include "PackedColour.h"

namespace {
constexpr quint32 kButtonFace = 0xFF00000F;  // the system's button-face colour
}

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent), FColor(kButtonFace) {
  // A button fills with its Button role by default; the stored colour is the Window role's.
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);
  connect(this, &QCheckBox::clicked, this, &TCheckBox::OnClick);
}

void TCheckBox::SetColor(quint32 color) {
  FColor = color;
  kestrava::SetPaletteColour(*this, QPalette::Window, color);
}
