/*
 * Prepares the two pieces of a PNG that depend on the raster: the header fields and the filtered
 * rows, which are still to be deflated. Both take their size from the raster, so they must be made
 * from the same one.
 */
#include "PngRows.h"

namespace kestrava {
namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<std::uint8_t> PngFilteredRows(const Raster& raster) {
  const std::size_t rowBytes = raster.RowBytes();
  std::vector<std::uint8_t> filtered((rowBytes + 1) * static_cast<std::size_t>(raster.Height()));
  std::uint8_t* out = filtered.data();
  for (int y = 0; y < raster.Height(); ++y) {
    const std::uint8_t* row = raster.Row(y);
    // The first row has nothing above it and is stored as it is, under filter 0.
    const std::uint8_t* above = y > 0 ? raster.Row(y - 1) : nullptr;
    *out++ = above ? 2 : 0;
    for (std::size_t x = 0; x < rowBytes; x += 3) {
      // PNG stores red, green, blue; the raster keeps blue, green, red.
      out[0] = static_cast<std::uint8_t>(row[x + 2] - (above ? above[x + 2] : 0));
      // Differences wrap modulo 256: 10 below 250 is stored as 16, and a reader gets 250 + 16 =
      // 266, which is 10 again.
      out[1] = static_cast<std::uint8_t>(row[x + 1] - (above ? above[x + 1] : 0));
      out[2] = static_cast<std::uint8_t>(row[x] - (above ? above[x] : 0));
      out += 3;
    }
  }
  return filtered;
}

std::vector<std::uint8_t> PngHeaderData(const Raster& raster) {
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(raster.Width()));
  PutBigEndian(header, static_cast<std::uint32_t>(raster.Height()));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, true colour, deflate, no interlace
  return header;
}

}  // namespace kestrava
