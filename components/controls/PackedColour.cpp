/*
 * Unpacks colours stored with red in the lowest byte and applies them to single palette roles.
 */
#include "PackedColour.h"

#include <QApplication>

namespace kestrava {

bool IsPlainColour(std::uint32_t packed) { return (packed >> 24) == 0; }

QColor ColourFromPacked(std::uint32_t packed) {
  // For example, 0x00FF8000 gives red 0, green 128 and blue 255.
  return QColor(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

void SetPaletteColour(QWidget& widget, QPalette::ColorRole role, std::uint32_t packed) {
  QPalette palette = widget.palette();
  // The fallback comes from the application's palette, since the widget's own may still hold an
  // earlier colour.
  const QColor colour =
      IsPlainColour(packed) ? ColourFromPacked(packed) : QApplication::palette(&widget).color(role);
  palette.setColor(QPalette::All, role, colour);
  widget.setPalette(palette);
}

}  // namespace kestrava
