/*
 * Keeps the edit box's packed colours and passes them to its palette, the background as the Base
 * role and the font colour as Text.
 */
#include "Edit.h"

#include "PackedColour.h"

namespace {
constexpr quint32 kWindowBackground = 0xFF000005;  // the system's window colour
constexpr quint32 kWindowText = 0xFF000008;        // the system's window-text colour
}  // namespace

// Only the fields are set here; the palette stays untouched until a setter runs.
TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent), FColor(kWindowBackground), FFontColor(kWindowText) {}

void TEdit::SetColor(quint32 color) {
  FColor = color;
  kestrava::SetPaletteColour(*this, QPalette::Base, color);
}

void TEdit::SetFontColor(quint32 color) {
  FFontColor = color;
  kestrava::SetPaletteColour(*this, QPalette::Text, color);
}
