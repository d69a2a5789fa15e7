#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace kestrava::assetgen {

inline constexpr int kIconSize = 32;
// The sizes of the desktop's icon theme, each drawn from the same drawing at its own size.
inline constexpr int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};

// The icon at `size` x `size` pixels (16 or more): a small globe of the painted world with
// anti-aliased edges. Throws std::runtime_error for a smaller size.
QImage DrawIcon(int size);

// The program's own icon, 32 x 32: every pixel is either fully transparent or opaque, and the
// opaque ones use at most 255 colours, as the Windows icon file needs.
QImage DrawProgramIcon();

// A Windows icon file holding one 32 x 32, 256-colour (8 bits per pixel) picture with its
// transparency mask. Throws std::runtime_error if the picture has more colours than fit.
std::vector<std::uint8_t> IconFileBytes(const QImage& icon);

}  // namespace kestrava::assetgen
