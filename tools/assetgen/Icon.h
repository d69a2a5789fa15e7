#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace kestrava::assetgen {

inline constexpr int kIconSize = 32;

// The program's icon, 32 x 32: a small globe of the painted world. Every pixel is either fully
// transparent or opaque, and the opaque ones use at most 255 colours.
QImage DrawIcon();

// A Windows icon file holding one 32 x 32, 256-colour (8 bits per pixel) picture with its
// transparency mask. Throws std::runtime_error if the picture has more colours than fit.
std::vector<std::uint8_t> IconFileBytes(const QImage& icon);

}  // namespace kestrava::assetgen
