#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Colour.h"
#include "LargePages.h"

namespace kestrava {

// The whole game state: a 24-bit picture. Rows are kept top-down (row 0 is the top of the
// picture) and unpadded; pixel x of a row is the three bytes blue, green, red at 3x.
class Raster {
 public:
  Raster() = default;
  Raster(int width, int height, Rgb fill = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * 3; }

  std::uint8_t* Row(int y) { return bytes_.data() + static_cast<std::size_t>(y) * RowBytes(); }
  const std::uint8_t* Row(int y) const {
    return bytes_.data() + static_cast<std::size_t>(y) * RowBytes();
  }

  Rgb Pixel(int x, int y) const {
    const std::uint8_t* p = Row(y) + 3 * x;
    return Rgb{p[2], p[1], p[0]};
  }
  void SetPixel(int x, int y, Rgb c) {
    std::uint8_t* p = Row(y) + 3 * x;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  }

  using Storage = std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>>;
  const Storage& Bytes() const { return bytes_; }

  friend bool operator==(const Raster&, const Raster&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  Storage bytes_;
};

}  // namespace kestrava
