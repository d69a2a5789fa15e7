/*
 * Reads a PNG in stages so that the caller can inflate the image data in between. ReadPngLayout
 * checks the header, gathers palette and transparency, and joins the compressed pieces;
 * InflatedSize says how many bytes they expand to; PngPixels undoes the row filters on the
 * inflated bytes and fills a Raster in blue, green, red order. PngFile goes the other way,
 * wrapping an already compressed stream in chunks. A picture that cannot be shown exactly,
 * including one with any pixel not fully opaque, ends in an IoError that starts with the source's
 * name.
 */
#include "PngPixels.h"

#include <array>
#include <cstring>
#include <utility>

#include "Bmp.h"
#include "Files.h"
#include "PngChunks.h"
#include "PngRows.h"

namespace kestrava::web {
namespace {

[[noreturn]] void Fail(const std::string& source, const std::string& fault) {
  throw IoError(source + ": " + fault);
}

// Each byte is widened before its shift, so a first byte of 0x80 or more never shifts into the
// sign bit of an int.
std::uint32_t BigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

int Channels(int colorType) {
  switch (colorType) {
    case 0:
      return 1;  // grey
    case 2:
      return 3;  // true colour
    case 3:
      return 1;  // palette
    case 4:
      return 2;  // grey and alpha
    case 6:
      return 4;  // true colour and alpha
  }
  return 0;
}

// Also turns away unknown colour types, so the 0 from Channels never reaches the row arithmetic of
// a layout that ReadPngLayout returned.
bool DepthAllowed(int colorType, int depth) {
  switch (colorType) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
  }
  return false;
}

inline unsigned Sixteen(const std::uint8_t* bigEndian) {
  return unsigned{bigEndian[0]} << 8 | bigEndian[1];
}

// A 16-bit sample to the nearest 8-bit one, as the programs round it.
inline std::uint8_t Eight(unsigned sample) {
  // The sum fits 32 bits even for 65535, which gives 16744320 >> 16 = 255. Halfway cases show the
  // rounding: 128 gives 65535 >> 16 = 0, 129 gives 65790 >> 16 = 1.
  return static_cast<std::uint8_t>((sample * 255 + 32895) >> 16);
}

// Picks the neighbour (a left, b up, c up-left) nearest to a + b - c. Ties go to a, then b; the
// order is part of the PNG format, and another would rebuild different bytes. For 10, 20, 15 the
// estimate is 15, so c wins.
std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Colours by sample value for palettes and grey of up to 8 bits: blue, green, red, opaque.
using Table = std::array<std::array<std::uint8_t, 4>, 256>;

// The fourth byte is a flag, 1 for opaque and 0 for not, rather than an alpha value. True colour
// and 16-bit grey leave the table zeroed, as PngPixels does not look them up here.
Table TableOf(const PngLayout& layout, bool keyed, unsigned key) {
  Table table{};
  if (layout.colorType == 3) {
    const std::size_t colours = layout.palette.size() / 3;
    for (std::size_t i = 0; i < 256; ++i) {
      if (i < colours) {
        const std::uint8_t* rgb = &layout.palette[3 * i];
        // tRNS may be shorter than the palette; entries beyond its end are opaque. An alpha of 254
        // already counts as not opaque.
        table[i] = {rgb[2], rgb[1], rgb[0],
                    static_cast<std::uint8_t>(i >= layout.trns.size() || layout.trns[i] == 255)};
      } else if (layout.depth == 1) {
        table[i] = {255, 255, 255, 1};  // a missing second colour is white
      } else {
        table[i] = table[0];  // any other index past the palette takes the first colour
      }
    }
  } else if (layout.colorType == 0 && layout.depth <= 8) {
    // Samples are stretched to the full range: 2 bits give 0, 85, 170 and 255. The key is compared
    // with the sample before stretching.
    const unsigned top = (1u << layout.depth) - 1;
    for (unsigned v = 0; v <= top; ++v) {
      const auto grey = static_cast<std::uint8_t>(v * 255 / top);
      table[v] = {grey, grey, grey, static_cast<std::uint8_t>(!keyed || key != v)};
    }
  }
  return table;
}

// The passes of the picture's rows: the whole picture, or the seven of Adam7.
struct Pass {
  int x0, y0, dx, dy;
};
constexpr std::array<Pass, 1> kPlain{{{0, 0, 1, 1}}};
// The order is that of the passes in the stream, and together they cover each pixel once.
constexpr std::array<Pass, 7> kAdam7{{{0, 0, 8, 8},
                                      {4, 0, 8, 8},
                                      {0, 4, 4, 8},
                                      {2, 0, 4, 4},
                                      {0, 2, 2, 4},
                                      {1, 0, 2, 2},
                                      {0, 1, 1, 2}}};

int BitsPerPixel(const PngLayout& layout) { return Channels(layout.colorType) * layout.depth; }

std::span<const Pass> PassesOf(const PngLayout& layout) {
  return layout.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kPlain);
}

// A pass's columns and rows (none where the picture is too small to reach it).
std::pair<std::int64_t, std::int64_t> PassSize(const PngLayout& layout, const Pass& pass) {
  // Rounds up, in signed 64 bits so that a width below x0 cannot wrap. With x0 = 4 and dx = 8,
  // width 5 gives 8 / 8 = 1 column and width 4 gives 7 / 8 = 0.
  return {(std::int64_t{layout.width} - pass.x0 + pass.dx - 1) / pass.dx,
          (std::int64_t{layout.height} - pass.y0 + pass.dy - 1) / pass.dy};
}

std::uint64_t RowBytes(const PngLayout& layout, std::int64_t columns) {
  return static_cast<std::uint64_t>((columns * BitsPerPixel(layout) + 7) / 8);
}

}  // namespace

// Must count as PngPixels reads: one filter byte per row, and nothing for a pass without pixels. A
// plain 3 x 2 picture in 8-bit true colour takes (9 + 1) * 2 = 20 bytes.
std::uint64_t InflatedSize(const PngLayout& layout) {
  std::uint64_t size = 0;
  for (const Pass& pass : PassesOf(layout)) {
    const auto [columns, rows] = PassSize(layout, pass);
    if (columns > 0 && rows > 0)
      size += (RowBytes(layout, columns) + 1) * static_cast<std::uint64_t>(rows);
  }
  return size;
}

PngLayout ReadPngLayout(std::span<const std::uint8_t> png, const std::string& source,
                        std::vector<std::uint8_t>& zlibStream) {
  const std::vector<PngChunk> chunks = ReadPngChunks(png, source);
  if (chunks.front().type != "IHDR" || chunks.front().data.size() != 13 ||
      !chunks.front().crcMatches)
    Fail(source, "damaged or truncated PNG");
  PngLayout layout;
  const std::uint8_t* h = chunks.front().data.data();
  layout.width = BigEndian(h);
  layout.height = BigEndian(h + 4);
  layout.depth = h[8];
  layout.colorType = h[9];
  layout.interlaced = h[12] == 1;
  // The upper bound keeps both sides within int for the Raster and their product within 64 bits
  // for the check below. Bytes 10 and 11 are the compression and filter methods, for which PNG
  // defines only 0.
  if (layout.width == 0 || layout.height == 0 || layout.width > 0x7FFFFFFFu ||
      layout.height > 0x7FFFFFFFu || !DepthAllowed(layout.colorType, layout.depth) || h[10] != 0 ||
      h[11] != 0 || h[12] > 1)
    Fail(source, "damaged or truncated PNG");
  if (std::int64_t{layout.width} * layout.height > kMaxBmpPixels)
    Fail(source, "PNG of " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                     " pixels is larger than " + std::to_string(kMaxBmpPixels) + " pixels");
  zlibStream.clear();
  for (const PngChunk& chunk : chunks) {
    // A damaged palette or image chunk stops the reading, while a damaged tRNS is skipped and the
    // picture is read as if it had none.
    const bool critical = chunk.type == "PLTE" || chunk.type == "IDAT";
    if (critical && !chunk.crcMatches)
      Fail(source, "PNG cannot be read: " + chunk.type + ": CRC error");
    if (chunk.type == "PLTE") {
      layout.palette.assign(chunk.data.begin(), chunk.data.end());
    } else if (chunk.type == "tRNS" && chunk.crcMatches) {
      layout.trns.assign(chunk.data.begin(), chunk.data.end());
    } else if (chunk.type == "IDAT") {
      // The compressed stream may be cut at any byte, so the pieces are joined in file order and
      // mean nothing singly.
      zlibStream.insert(zlibStream.end(), chunk.data.begin(), chunk.data.end());
    }
  }
  if (layout.colorType == 3 && layout.palette.empty())
    Fail(source, "PNG cannot be read: Missing PLTE before IDAT");
  if (zlibStream.empty()) Fail(source, "PNG cannot be read: Not enough image data");
  return layout;
}

// Expects a layout from ReadPngLayout, whose checks bound the sizes and depths used here. Bytes
// left over after the last row are ignored.
Raster PngPixels(const PngLayout& layout, std::span<const std::uint8_t> inflated,
                 const std::string& source) {
  const int bitsPerPixel = BitsPerPixel(layout);
  // Filters work on whole bytes, so the distance to the left neighbour is at least 1: 4 bits give
  // 1, 16-bit true colour gives 6.
  const int bytesPerPixel = (bitsPerPixel + 7) / 8;
  const bool wide = layout.depth == 16;
  // A tRNS key names one grey or true colour as transparent, in the picture's own samples.
  const std::vector<std::uint8_t>& trns = layout.trns;
  // Key samples take two bytes each whatever the depth, hence lengths of 2 and 6.
  const bool keyed =
      (layout.colorType == 0 && trns.size() == 2) || (layout.colorType == 2 && trns.size() == 6);
  const unsigned keyGrey = keyed && layout.colorType == 0 ? Sixteen(trns.data()) : 0;
  const Table table = TableOf(layout, keyed, keyGrey);

  Raster raster(static_cast<int>(layout.width), static_cast<int>(layout.height));
  bool opaque = true;
  std::size_t at = 0;
  std::vector<std::uint8_t> row, above;
  const auto passes =
      layout.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kPlain);
  for (const Pass& pass : passes) {
    const std::int64_t columns = (std::int64_t{layout.width} - pass.x0 + pass.dx - 1) / pass.dx;
    const std::int64_t rows = (std::int64_t{layout.height} - pass.y0 + pass.dy - 1) / pass.dy;
    if (columns <= 0 || rows <= 0) continue;
    const std::size_t rowBytes = static_cast<std::size_t>((columns * bitsPerPixel + 7) / 8);
    row.assign(rowBytes, 0);
    // The first row of each pass is predicted from zeros, not from the last row of the pass
    // before.
    above.assign(rowBytes, 0);
    for (std::int64_t r = 0; r < rows; ++r) {
      // at never exceeds the size, so the subtraction cannot wrap.
      if (inflated.size() - at < rowBytes + 1)
        Fail(source, "PNG cannot be read: Not enough image data");
      const std::uint8_t filter = inflated[at];
      const std::uint8_t* in = inflated.data() + at + 1;
      at += rowBytes + 1;
      for (std::size_t i = 0; i < rowBytes; ++i) {
        // row and above hold rebuilt bytes, so the bytes must be worked through from left to
        // right.
        const int left = i >= std::size_t(bytesPerPixel) ? row[i - bytesPerPixel] : 0;
        const int up = above[i];
        const int upLeft = i >= std::size_t(bytesPerPixel) ? above[i - bytesPerPixel] : 0;
        int predicted = 0;
        switch (filter) {
          case 0:
            predicted = 0;
            break;
          case 1:
            predicted = left;
            break;
          case 2:
            predicted = up;
            break;
          case 3:
            // The sum is an int and keeps its ninth bit: 200 and 100 give 150.
            predicted = (left + up) / 2;
            break;
          case 4:
            predicted = Paeth(left, up, upLeft);
            break;
          default:
            Fail(source, "PNG cannot be read: bad adaptive filter value");
        }
        // The addition wraps modulo 256, as the filters require: 250 + 10 gives 4.
        row[i] = static_cast<std::uint8_t>(in[i] + predicted);
      }
      const int y = static_cast<int>(pass.y0 + r * pass.dy);
      for (std::int64_t c = 0; c < columns; ++c) {
        const int x = static_cast<int>(pass.x0 + c * pass.dx);
        std::uint8_t* out = raster.Row(y) + 3 * x;
        if (layout.depth < 8) {
          const std::int64_t bit = c * layout.depth;
          // The leftmost pixel sits in the highest bits. At depth 2, pixel 1 starts at bit 2 and
          // is shifted down by 8 - 2 - 2 = 4.
          const unsigned v =
              (row[bit / 8] >> (8 - layout.depth - bit % 8)) & ((1u << layout.depth) - 1);
          std::memcpy(out, table[v].data(), 3);
          opaque &= table[v][3] != 0;
          continue;
        }
        const std::uint8_t* p = row.data() + c * bytesPerPixel;
        const auto sample = [&](int i) { return wide ? Sixteen(p + 2 * i) : unsigned{p[i]}; };
        const auto eight = [&](int i) { return wide ? Eight(sample(i)) : p[i]; };
        switch (layout.colorType) {
          case 3:
          case 0:
            if (!wide) {
              std::memcpy(out, table[p[0]].data(), 3);
              opaque &= table[p[0]][3] != 0;
            } else {
              out[0] = out[1] = out[2] = eight(0);
              // The full 16 bits are compared, since a different grey may round to the same 8-bit
              // value as the key.
              opaque &= !keyed || sample(0) != keyGrey;
            }
            break;
          case 4:
            out[0] = out[1] = out[2] = eight(0);
            opaque &= eight(1) == 255;
            break;
          case 2:
            out[0] = eight(2);
            out[1] = eight(1);
            out[2] = eight(0);
            opaque &= !keyed || sample(0) != Sixteen(trns.data()) ||
                      sample(1) != Sixteen(trns.data() + 2) ||
                      sample(2) != Sixteen(trns.data() + 4);
            break;
          case 6:
            out[0] = eight(2);
            out[1] = eight(1);
            out[2] = eight(0);
            opaque &= eight(3) == 255;
            break;
        }
      }
      // The finished row becomes the one above; the old buffer needs no clearing because the next
      // row overwrites every byte.
      std::swap(row, above);
    }
  }
  if (!opaque)
    Fail(source, "PNG has transparent pixels; the rules need every colour exact and opaque");
  return raster;
}

// The stream goes in unchanged as a single IDAT, so it must already hold this raster's filtered
// rows, compressed.
std::vector<std::uint8_t> PngFile(const Raster& raster, std::span<const std::uint8_t> text,
                                  std::span<const std::uint8_t> zlibStream) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendPngChunk(png, "IHDR", PngHeaderData(raster));
  AppendPngChunk(png, "tEXt", text);
  AppendPngChunk(png, "IDAT", zlibStream);
  AppendPngChunk(png, "IEND", {});
  return png;
}

}  // namespace kestrava::web
