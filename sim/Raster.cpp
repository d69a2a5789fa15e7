/*
 * Builds a raster of one colour, refusing negative sides before they are turned into an unsigned
 * size; a zero side gives no bytes.
 */
#include "Raster.h"

#include <stdexcept>

namespace kestrava {

Raster::Raster(int width, int height, Rgb fill) : width_(width), height_(height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative raster size");
  bytes_.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < bytes_.size(); i += 3) {
    bytes_[i] = fill.b;
    bytes_[i + 1] = fill.g;
    bytes_[i + 2] = fill.r;
  }
}

}  // namespace kestrava
