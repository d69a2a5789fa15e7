#include "Bmp.h"

#include <array>
#include <cstring>

namespace kestrava {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
std::int32_t I32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(U32(b, at));
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

[[noreturn]] void Fail(const std::string& source, const std::string& fault) {
  throw BmpError(source + ": " + fault);
}

// Bytes in one stored row: bits per pixel times width, padded to whole 32-bit words.
std::uint64_t StoredRowBytes(std::uint64_t width, unsigned bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

}  // namespace

Raster ReadBmp(std::span<const std::uint8_t> bytes, const std::string& source) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
    Fail(source, "not a BMP file (no \"BM\" signature)");
  if (bytes.size() < kFileHeaderSize + 4) Fail(source, "truncated BMP header");
  const std::uint32_t pixelOffset = U32(bytes, 10);
  const std::uint32_t infoSize = U32(bytes, 14);
  if (infoSize < kInfoHeaderSize)
    Fail(source, "unsupported BMP information header of " + std::to_string(infoSize) + " bytes");
  if (bytes.size() < kFileHeaderSize + infoSize) Fail(source, "truncated BMP header");

  const std::int32_t width = I32(bytes, 18);
  const std::int32_t storedHeight = I32(bytes, 22);
  const unsigned bitsPerPixel = U16(bytes, 28);
  const std::uint32_t compression = U32(bytes, 30);
  const std::uint32_t paletteUsed = U32(bytes, 46);

  if (bitsPerPixel != 24 && bitsPerPixel != 32 && bitsPerPixel != 8)
    Fail(source, "unsupported " + std::to_string(bitsPerPixel) +
                     " bits per pixel (24, 32 and 8 can be read)");
  if (compression == kBiBitfields && bitsPerPixel == 32) {
    // Image editors mark plain 32-bit pictures this way; only the ordinary layout is read.
    const std::size_t masksAt = kFileHeaderSize + (infoSize >= 52 ? 40 : infoSize);
    if (bytes.size() < masksAt + 12) Fail(source, "truncated BMP header");
    if (U32(bytes, masksAt) != 0x00FF0000 || U32(bytes, masksAt + 4) != 0x0000FF00 ||
        U32(bytes, masksAt + 8) != 0x000000FF)
      Fail(source, "unsupported BMP colour masks");
  } else if (compression != kBiRgb) {
    Fail(source, "unsupported BMP compression " + std::to_string(compression) +
                     " (only uncompressed pictures can be read)");
  }
  if (width <= 0) Fail(source, "BMP width " + std::to_string(width) + " is not positive");
  if (storedHeight == 0) Fail(source, "BMP height is zero");

  const bool topDown = storedHeight < 0;
  const std::int64_t height = topDown ? -std::int64_t{storedHeight} : storedHeight;
  if (std::int64_t{width} * height > kMaxBmpPixels)
    Fail(source, "BMP of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels is larger than " + std::to_string(kMaxBmpPixels) + " pixels");

  std::array<Rgb, 256> palette{};
  if (bitsPerPixel == 8) {
    const std::uint32_t entries = paletteUsed == 0 ? 256 : paletteUsed;
    if (entries > 256) Fail(source, "BMP palette of " + std::to_string(entries) + " entries");
    const std::size_t paletteAt = kFileHeaderSize + infoSize;
    if (bytes.size() < paletteAt + std::size_t{entries} * 4) Fail(source, "truncated BMP palette");
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::size_t at = paletteAt + std::size_t{i} * 4;
      palette[i] = Rgb{bytes[at + 2], bytes[at + 1], bytes[at]};
    }
    for (std::uint32_t i = entries; i < 256; ++i) palette[i] = Rgb{};
  }

  if (pixelOffset >= bytes.size()) Fail(source, "BMP pixel data starts past the end of the file");
  const std::uint64_t rowBytes = StoredRowBytes(static_cast<std::uint64_t>(width), bitsPerPixel);
  if (rowBytes * static_cast<std::uint64_t>(height) > bytes.size() - pixelOffset)
    Fail(source, "truncated BMP pixel data");

  Raster raster(width, static_cast<int>(height));
  for (int y = 0; y < raster.Height(); ++y) {
    const int storedRow = topDown ? y : raster.Height() - 1 - y;
    const std::uint8_t* in = bytes.data() + pixelOffset + rowBytes * storedRow;
    std::uint8_t* out = raster.Row(y);
    switch (bitsPerPixel) {
      case 24:
        std::memcpy(out, in, raster.RowBytes());
        break;
      case 32:
        for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
        break;
      case 8:
        for (int x = 0; x < width; ++x) {
          const Rgb c = palette[in[x]];
          out[3 * x] = c.b;
          out[3 * x + 1] = c.g;
          out[3 * x + 2] = c.r;
        }
        break;
    }
  }
  return raster;
}

std::vector<std::uint8_t> WriteBmp(const Raster& raster) {
  const std::uint64_t rowBytes = StoredRowBytes(static_cast<std::uint64_t>(raster.Width()), 24);
  const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(raster.Height());
  const std::uint64_t fileBytes = kFileHeaderSize + kInfoHeaderSize + imageBytes;
  if (fileBytes > 0xFFFFFFFFu) throw BmpError("picture too large for a BMP file");

  std::vector<std::uint8_t> out;
  out.reserve(fileBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<std::uint32_t>(fileBytes));
  Put32(out, 0);
  Put32(out, kFileHeaderSize + kInfoHeaderSize);
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(raster.Width()));
  Put32(out, static_cast<std::uint32_t>(raster.Height()));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, kBiRgb);
  Put32(out, static_cast<std::uint32_t>(imageBytes));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  const std::size_t padding = rowBytes - raster.RowBytes();
  for (int y = raster.Height() - 1; y >= 0; --y) {
    out.insert(out.end(), raster.Row(y), raster.Row(y) + raster.RowBytes());
    out.insert(out.end(), padding, 0);
  }
  return out;
}

}  // namespace kestrava
