/*
 * Packs a raster into a palette and runs of equal pixels, and unpacks it again with every count
 * checked. The bytes hold width, height, palette size, the palette as blue, green, red, then pairs
 * of palette index and run length; an empty raster stops after its two sides. Packing collects the
 * runs first, since the palette is complete only at the last pixel, yet is written ahead of them.
 * Unpacking throws on input that is cut short, inconsistent or too long.
 */
#include "RasterPack.h"

#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "Colour.h"

namespace kestrava {
namespace {

// Seven bits to a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC, 0x02.
void PutCount(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t Count() {
    std::uint64_t value = 0;
    // Ten bytes at most, enough for 64 bits; the bound stops a shift past the width of the value.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = Byte();
      value |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return value;
    }
    throw std::runtime_error("packed raster: a count runs on too long");
  }
  std::uint8_t Byte() {
    if (at_ == bytes_.size()) throw std::runtime_error("packed raster: cut short");
    return bytes_[at_++];
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

std::uint32_t PackedAt(const std::uint8_t* p) { return Packed(Rgb{p[2], p[1], p[0]}); }

// Far beyond any map a front end opens, and small enough that the product cannot overflow.
constexpr std::uint64_t kSideLimit = 1u << 16;

std::pair<std::uint64_t, std::uint64_t> ReadSides(Reader& in) {
  const std::uint64_t width = in.Count();
  const std::uint64_t height = in.Count();
  // Checked before the callers narrow the sides to int or multiply them.
  if (width > kSideLimit || height > kSideLimit)
    throw std::runtime_error("packed raster: a side is over 65536 pixels");
  return {width, height};
}

}  // namespace

std::vector<std::uint8_t> PackRaster(const Raster& map) {
  std::vector<std::uint8_t> out;
  PutCount(out, static_cast<std::uint64_t>(map.Width()));
  PutCount(out, static_cast<std::uint64_t>(map.Height()));
  if (map.Empty()) return out;

  // Runs first, as (colour, length), then the palette in order of first use.
  std::unordered_map<std::uint32_t, std::uint32_t> indexOf;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> runs;
  const std::uint8_t* pixel = map.Bytes().data();
  const std::uint8_t* const end = pixel + map.Bytes().size();
  // Rows have no padding, so a run may carry on from one row into the next. Pixels A A B give the
  // palette A, B and the runs 0 2, 1 1.
  while (pixel != end) {
    const std::uint8_t* runEnd = pixel + 3;
    while (runEnd != end && std::memcmp(runEnd, pixel, 3) == 0) runEnd += 3;
    const std::uint32_t colour = PackedAt(pixel);
    // The palette's size before the push is the index a new colour will have; a known colour keeps
    // its first index.
    const auto [it, added] =
        indexOf.try_emplace(colour, static_cast<std::uint32_t>(palette.size()));
    if (added) palette.push_back(colour);
    PutCount(runs, it->second);
    PutCount(runs, static_cast<std::uint64_t>(runEnd - pixel) / 3);
    pixel = runEnd;
  }
  PutCount(out, palette.size());
  for (const std::uint32_t colour : palette) {
    const Rgb c = Unpacked(colour);
    out.insert(out.end(), {c.b, c.g, c.r});
  }
  out.insert(out.end(), runs.begin(), runs.end());
  return out;
}

Raster UnpackRaster(std::span<const std::uint8_t> packed) {
  Reader in(packed);
  const auto [width, height] = ReadSides(in);
  if (width == 0 || height == 0) {
    if (!in.AtEnd()) throw std::runtime_error("packed raster: bytes after an empty raster");
    return Raster(static_cast<int>(width), static_cast<int>(height));
  }
  const std::uint64_t pixels = width * height;
  const std::uint64_t paletteSize = in.Count();
  // A palette colour comes from at least one pixel, so there cannot be more colours than pixels.
  if (paletteSize == 0 || paletteSize > pixels)
    throw std::runtime_error("packed raster: the palette does not fit the raster");
  std::vector<Rgb> palette;
  palette.reserve(paletteSize);
  for (std::uint64_t i = 0; i < paletteSize; ++i) {
    const std::uint8_t b = in.Byte(), g = in.Byte(), r = in.Byte();
    palette.push_back(Rgb{r, g, b});
  }
  Raster map(static_cast<int>(width), static_cast<int>(height));
  std::uint8_t* out = map.Row(0);
  std::uint64_t filled = 0;
  while (filled < pixels) {
    const std::uint64_t index = in.Count();
    const std::uint64_t length = in.Count();
    if (index >= paletteSize)
      throw std::runtime_error("packed raster: a colour not in its palette");
    // A zero length would make no progress. Comparing with what is left, rather than adding to
    // filled, cannot overflow and keeps the writes below inside the raster.
    if (length == 0 || length > pixels - filled)
      throw std::runtime_error("packed raster: a run does not fit the raster");
    const Rgb c = palette[index];
    for (std::uint64_t i = 0; i < length; ++i, out += 3) {
      out[0] = c.b;
      out[1] = c.g;
      out[2] = c.r;
    }
    filled += length;
  }
  if (!in.AtEnd()) throw std::runtime_error("packed raster: bytes after the last run");
  return map;
}

// Reads the two leading counts alone, so the sides are known without unpacking; a good result says
// nothing about the bytes after them.
std::pair<int, int> PackedRasterSides(std::span<const std::uint8_t> packed) {
  Reader in(packed);
  const auto [width, height] = ReadSides(in);
  return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace kestrava
