/*
 * Reads uncompressed BMP bytes into a Raster and writes a Raster back as a 24-bit BMP. Both
 * reading entry points go through ReadLayout, which checks the size fields, so BmpBytesUsed can
 * answer from the file's head alone, while ReadBmp goes on to check masks, palette and pixel range
 * before it copies a row. On the writing side WriteBmpTo produces the bytes piece by piece and
 * WriteBmp merely collects them, both taking the total size from FileBytesOf.
 */
#include "Bmp.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kestrava {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// Neither this nor U32 checks bounds: the caller must first make sure that the bytes from `at` on
// exist.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  // Each byte is widened to unsigned before shifting, since a byte of 128 or more shifted by 24
  // would not fit a signed int.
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

// Being noreturn, it lets callers use the checked value on the next line without a return of their
// own.
[[noreturn]] void Fail(const std::string& source, const std::string& fault) {
  throw BmpError(source + ": " + fault);
}

// Bytes in one stored row: bits per pixel times width, padded to whole 32-bit words.
std::uint64_t StoredRowBytes(std::uint64_t width, unsigned bitsPerPixel) {
  // Rounds the bits up to whole words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
  // so 12 bytes, of which 3 are padding.
  return (width * bitsPerPixel + 31) / 32 * 4;
}

// What the first header fields say about the picture's size.
struct Layout {
  std::uint32_t pixelOffset;
  std::uint32_t infoSize;
  std::int32_t width;
  std::int64_t height;
  bool topDown;
  unsigned bitsPerPixel;
  std::uint64_t rowBytes;
};

Layout ReadLayout(std::span<const std::uint8_t> bytes, const std::string& source) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
    Fail(source, "not a BMP file (no \"BM\" signature)");
  // The offset and header size read next end at byte 18; the full 54 bytes are asked for only once
  // the header size is known to be supported, so that an unsupported header gets its own message.
  if (bytes.size() < kFileHeaderSize + 4) Fail(source, "truncated BMP header");
  Layout layout{};
  layout.pixelOffset = U32(bytes, 10);
  layout.infoSize = U32(bytes, 14);
  if (layout.infoSize < kInfoHeaderSize)
    Fail(source,
         "unsupported BMP information header of " + std::to_string(layout.infoSize) + " bytes");
  if (bytes.size() < kFileHeaderSize + kInfoHeaderSize) Fail(source, "truncated BMP header");

  layout.width = I32(bytes, 18);
  const std::int32_t storedHeight = I32(bytes, 22);
  layout.bitsPerPixel = U16(bytes, 28);
  if (layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32 && layout.bitsPerPixel != 8)
    Fail(source, "unsupported " + std::to_string(layout.bitsPerPixel) +
                     " bits per pixel (24, 32 and 8 can be read)");
  if (layout.width <= 0)
    Fail(source, "BMP width " + std::to_string(layout.width) + " is not positive");
  if (storedHeight == 0) Fail(source, "BMP height is zero");
  layout.topDown = storedHeight < 0;
  // Negated in 64 bits because the lowest 32-bit height has no positive 32-bit counterpart.
  layout.height = layout.topDown ? -std::int64_t{storedHeight} : storedHeight;
  // The product of two 31-bit sizes fits 64 bits. As the width is at least 1, passing this check
  // also bounds the height, which is why ReadBmp may narrow it to int.
  if (std::int64_t{layout.width} * layout.height > kMaxBmpPixels)
    Fail(source, "BMP of " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                     " pixels is larger than " + std::to_string(kMaxBmpPixels) + " pixels");
  layout.rowBytes = StoredRowBytes(static_cast<std::uint64_t>(layout.width), layout.bitsPerPixel);
  return layout;
}

// The size of the BMP file of `raster`.
std::uint64_t FileBytesOf(const Raster& raster) {
  const std::uint64_t rowBytes = StoredRowBytes(static_cast<std::uint64_t>(raster.Width()), 24);
  const std::uint64_t fileBytes =
      kFileHeaderSize + kInfoHeaderSize + rowBytes * static_cast<std::uint64_t>(raster.Height());
  // The header stores the file size in 32 bits, so a larger file could not state its own length.
  if (fileBytes > 0xFFFFFFFFu) throw BmpError("picture too large for a BMP file");
  return fileBytes;
}

}  // namespace

std::uint64_t BmpBytesUsed(std::span<const std::uint8_t> head, const std::string& source) {
  const Layout layout = ReadLayout(head, source);
  // For a 24-bit picture of 2 x 2 pixels at offset 54, a row takes 8 bytes and the result is 54 +
  // 2 * 8 = 70. The offset is taken as stored; only ReadBmp compares it with the headers' end and
  // the bytes present.
  return layout.pixelOffset + layout.rowBytes * static_cast<std::uint64_t>(layout.height);
}

Raster ReadBmp(std::span<const std::uint8_t> bytes, const std::string& source) {
  const Layout layout = ReadLayout(bytes, source);
  const auto [pixelOffset, infoSize, width, height, topDown, bitsPerPixel, rowBytes] = layout;
  // ReadLayout has checked for 54 bytes only, and the information header may be longer than the 40
  // of them it covers.
  if (bytes.size() < kFileHeaderSize + infoSize) Fail(source, "truncated BMP header");
  const std::uint32_t compression = U32(bytes, 30);
  const std::uint32_t paletteUsed = U32(bytes, 46);

  std::size_t headersEnd = kFileHeaderSize + infoSize;
  if (compression == kBiBitfields && bitsPerPixel == 32) {
    // Image editors mark plain 32-bit pictures this way; only the ordinary layout is read.
    const std::size_t masksAt = kFileHeaderSize + (infoSize >= 52 ? 40 : infoSize);
    if (bytes.size() < masksAt + 12) Fail(source, "truncated BMP header");
    if (U32(bytes, masksAt) != 0x00FF0000 || U32(bytes, masksAt + 4) != 0x0000FF00 ||
        U32(bytes, masksAt + 8) != 0x000000FF)
      Fail(source, "unsupported BMP colour masks");
    headersEnd = std::max(headersEnd, masksAt + 12);
  } else if (compression != kBiRgb) {
    Fail(source, "unsupported BMP compression " + std::to_string(compression) +
                     " (only uncompressed pictures can be read)");
  }

  std::array<Rgb, 256> palette{};
  // A stored count of 0 stands for the full 256 entries.
  const std::uint32_t entries = paletteUsed == 0 ? 256 : paletteUsed;
  if (bitsPerPixel == 8) {
    if (entries > 256) Fail(source, "BMP palette of " + std::to_string(entries) + " entries");
    const std::size_t paletteAt = kFileHeaderSize + infoSize;
    if (bytes.size() < paletteAt + std::size_t{entries} * 4) Fail(source, "truncated BMP palette");
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::size_t at = paletteAt + std::size_t{i} * 4;
      // Entries take four bytes, blue, green, red and one that is ignored.
      palette[i] = Rgb{bytes[at + 2], bytes[at + 1], bytes[at]};
    }
    headersEnd = paletteAt + std::size_t{entries} * 4;
  }
  // Pixels read from the headers would be colours nobody painted.
  if (pixelOffset < headersEnd)
    Fail(source, "BMP pixel data offset " + std::to_string(pixelOffset) +
                     " points inside its headers, which end at byte " + std::to_string(headersEnd));

  // Must come before the next check, whose subtraction would wrap around if the offset lay past
  // the end.
  if (pixelOffset >= bytes.size()) Fail(source, "BMP pixel data starts past the end of the file");
  if (rowBytes * static_cast<std::uint64_t>(height) > bytes.size() - pixelOffset)
    Fail(source, "truncated BMP pixel data");

  Raster raster(width, static_cast<int>(height));
  for (int y = 0; y < raster.Height(); ++y) {
    // Bottom-up files store the lowest row first: with 3 rows, raster row 0 comes from stored row
    // 2.
    const int storedRow = topDown ? y : raster.Height() - 1 - y;
    const std::uint8_t* in = bytes.data() + pixelOffset + rowBytes * storedRow;
    std::uint8_t* out = raster.Row(y);
    switch (bitsPerPixel) {
      case 24:
        // Copies only the raster's row length, leaving the stored padding behind.
        std::memcpy(out, in, raster.RowBytes());
        break;
      case 32:
        // The colour bytes already have the raster's order, so the fourth byte is simply dropped.
        for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
        break;
      case 8:
        for (int x = 0; x < width; ++x) {
          if (in[x] >= entries)
            Fail(source, "BMP pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                             ") has palette index " + std::to_string(in[x]) +
                             " beyond its palette of " + std::to_string(entries) + " colours");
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

void WriteBmpTo(const Raster& raster, const BmpSink& sink) {
  // Runs before the first sink call, so a picture too large throws with nothing handed out.
  const std::uint64_t fileBytes = FileBytesOf(raster);
  const std::uint64_t rowBytes = StoredRowBytes(static_cast<std::uint64_t>(raster.Width()), 24);
  const std::uint64_t imageBytes = fileBytes - kFileHeaderSize - kInfoHeaderSize;

  std::vector<std::uint8_t> out;
  // The rows go in pieces: a whole copy of a large picture would be memory touched for the
  // first time, which costs more than the copying.
  const std::size_t rowsPerPiece =
      std::max<std::size_t>(1, kBmpPieceBytes / static_cast<std::size_t>(rowBytes));
  out.reserve(kFileHeaderSize + kInfoHeaderSize +
              static_cast<std::size_t>(rowBytes) *
                  std::min<std::size_t>(rowsPerPiece, static_cast<std::size_t>(raster.Height())));
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<std::uint32_t>(fileBytes));
  Put32(out, 0);
  Put32(out, kFileHeaderSize + kInfoHeaderSize);
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(raster.Width()));
  // A positive height marks the rows as bottom-up, which the loop below must match.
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
  std::size_t rows = 0;
  for (int y = raster.Height() - 1; y >= 0; --y) {
    out.insert(out.end(), raster.Row(y), raster.Row(y) + raster.RowBytes());
    out.insert(out.end(), padding, 0);
    // The test for row 0 sends the last piece even when it is not full.
    if (++rows == rowsPerPiece || y == 0) {
      // The buffer is cleared and refilled after each call, so a sink that needs the bytes later
      // must copy them.
      sink(out);
      out.clear();
      rows = 0;
    }
  }
  if (!out.empty()) sink(out);  // a picture without rows: the headers alone
}

std::vector<std::uint8_t> WriteBmp(const Raster& raster) {
  std::vector<std::uint8_t> file;
  // The size is exact, so the appends below never reallocate.
  file.reserve(static_cast<std::size_t>(FileBytesOf(raster)));
  WriteBmpTo(raster, [&](std::span<const std::uint8_t> piece) {
    file.insert(file.end(), piece.begin(), piece.end());
  });
  return file;
}

}  // namespace kestrava
