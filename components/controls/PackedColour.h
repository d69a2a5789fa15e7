#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <cstdint>

namespace kestrava {

// A packed colour is blue * 65536 + green * 256 + red. Values with a high byte set name a
// system colour rather than an RGB triple; those leave the widget's palette as the style has it.
bool IsPlainColour(std::uint32_t packed);
QColor ColourFromPacked(std::uint32_t packed);

// Sets one palette role of `widget` from a packed colour, or restores the style's own colour
// for a system colour.
void SetPaletteColour(QWidget& widget, QPalette::ColorRole role, std::uint32_t packed);

}  // namespace kestrava
