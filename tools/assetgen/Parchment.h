#pragma once

#include <QColor>
#include <QFont>

namespace kestrava::assetgen {

// The check boxes' background; the parchment around them is drawn in this tone so that the
// controls sit on the scroll without a visible edge.
inline const QColor kParchment(230, 214, 165);
inline const QColor kInk(74, 48, 24);

// Parchment with a faint mottle and darker, aged fibres; the same point always gives the
// same tone.
QColor ParchmentTone(int x, int y);

// The Japanese gothic face loaded straight from its file, so no font configuration can
// substitute another; throws std::runtime_error when the file is missing.
QFont GothicFont(int pixelSize);

}  // namespace kestrava::assetgen
