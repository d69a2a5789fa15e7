/*
 * Paints each character as one pixel of an RGB32 picture, then converts the whole to the format
 * asked for.
 */
#include "Pictures.h"

#include <cstring>

QImage PictureFromRows(std::initializer_list<const char*> rows, QImage::Format format) {
  // The first row sets the width, so later rows must be at least as long; extra characters are
  // ignored.
  const int width = rows.size() == 0 ? 0 : static_cast<int>(std::strlen(*rows.begin()));
  QImage picture(width, static_cast<int>(rows.size()), QImage::Format_RGB32);
  int y = 0;
  for (const char* row : rows) {
    for (int x = 0; x < width; ++x) {
      // Any character other than '.' and 'n' becomes parchment, not just '#'.
      const QRgb colour = row[x] == '.'   ? qRgb(255, 0, 255)
                          : row[x] == 'n' ? qRgb(254, 6, 254)
                                          : qRgb(230, 214, 165);
      picture.setPixel(x, y, colour);
    }
    ++y;
  }
  return picture.convertToFormat(format);
}
