#include "Png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "Bmp.h"
#include "Files.h"
#include "PngChunks.h"
#include "PngRows.h"
#include "VisibleText.h"

namespace kestrava {
namespace {

[[noreturn]] void Fail(const std::string& source, const std::string& fault) {
  throw IoError(source + ": " + fault);
}

// What libpng's callbacks share with the reader. Plain data only: libpng leaves its callbacks
// by longjmp, which would skip any destructor.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  bool readingEnd;  // the rows are read; what follows is the chunks up to IEND
  char fault[200];
};

void OnError(png_structp png, png_const_charp message) {
  auto* in = static_cast<Input*>(png_get_error_ptr(png));
  std::snprintf(in->fault, sizeof in->fault, "%s", message);
  png_longjmp(png, 1);
}

// libpng's warnings are about chunks it skips; the picture is judged by its pixels alone.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, std::size_t length) {
  auto* in = static_cast<Input*>(png_get_io_ptr(png));
  if (length > in->size - in->at) {
    // Some writers leave off IEND's CRC. The Qt reader this one replaced accepted such files,
    // so maps that opened before still do.
    if (in->readingEnd && length == 4) {
      static constexpr std::uint8_t kIendCrc[4] = {0xAE, 0x42, 0x60, 0x82};
      std::memcpy(out, kIendCrc, 4);
      in->at = in->size;
      return;
    }
    png_error(png, "the file ends too early");
  }
  std::memcpy(out, in->data + in->at, length);
  in->at += length;
}

// The steps that may fail inside libpng. Each holds its own setjmp and nothing with a
// destructor, and touches only libpng's state and caller-owned memory.

bool ReadHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// Samples of fewer than 8 bits come one to a byte; true colour of 8 bits comes as blue, green,
// red, the raster's order. `passes` is how often the rows are to be read (7 when interlaced).
bool StartRows(png_structp png, png_infop info, bool bgr, int* passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  if (bgr) png_set_bgr(png);
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// `count` rows, `stride` bytes apart, each of them `passes` times.
bool ReadRows(png_structp png, std::uint8_t* rows, std::size_t stride, png_uint_32 count,
              int passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < count; ++y) png_read_row(png, rows + y * stride, nullptr);
  }
  return true;
}

bool ReadEnd(png_structp png, png_infop end) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, end);
  return true;
}

class ReadStructs {
 public:
  explicit ReadStructs(Input& in) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, OnError, OnWarning);
    if (!png_) throw std::bad_alloc();
    info_ = png_create_info_struct(png_);
    end_ = png_create_info_struct(png_);
    if (!info_ || !end_) {
      png_destroy_read_struct(&png_, &info_, &end_);
      throw std::bad_alloc();
    }
    png_set_read_fn(png_, &in, OnRead);
  }
  ~ReadStructs() { png_destroy_read_struct(&png_, &info_, &end_); }
  ReadStructs(const ReadStructs&) = delete;
  ReadStructs& operator=(const ReadStructs&) = delete;

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }
  png_infop End() const { return end_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_infop end_ = nullptr;
};

inline unsigned Sixteen(const std::uint8_t* bigEndian) {
  return unsigned{bigEndian[0]} << 8 | bigEndian[1];
}

// A 16-bit sample to the nearest 8-bit one, as the Qt reader rounded it.
inline std::uint8_t Eight(const std::uint8_t* bigEndian) {
  return static_cast<std::uint8_t>((Sixteen(bigEndian) * 255 + 32895) >> 16);
}

// How decoded rows become raster rows, and which pixels count as transparent.
struct Layout {
  int colorType = 0;
  int depth = 0;
  bool keyed = false;  // tRNS names one colour (grey or true colour) as transparent
  png_color_16 key{};
  // Palette and grey of up to 8 bits: blue, green, red and whether opaque, by sample value.
  std::uint8_t table[256][4] = {};
};

Layout LayoutOf(png_structp png, png_infop info) {
  Layout layout;
  layout.colorType = png_get_color_type(png, info);
  layout.depth = png_get_bit_depth(png, info);
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p key = nullptr;
  const bool trns = png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0;
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(png, info, &palette, &colours);
    for (int i = 0; i < 256; ++i) {
      std::uint8_t* entry = layout.table[i];
      if (i < colours) {
        entry[0] = palette[i].blue;
        entry[1] = palette[i].green;
        entry[2] = palette[i].red;
        entry[3] = !trns || i >= alphaCount || alphas[i] == 255;
      } else if (layout.depth == 1) {
        // The Qt reader's two-colour pictures filled a missing second colour with white.
        entry[0] = entry[1] = entry[2] = 255;
        entry[3] = 1;
      } else {
        // Any other index past the palette it took as the first colour.
        std::memcpy(entry, layout.table[0], 4);
      }
    }
  } else if (trns && key &&
             (layout.colorType == PNG_COLOR_TYPE_GRAY || layout.colorType == PNG_COLOR_TYPE_RGB)) {
    layout.keyed = true;
    layout.key = *key;
  }
  if (layout.colorType == PNG_COLOR_TYPE_GRAY && layout.depth <= 8) {
    const int top = (1 << layout.depth) - 1;
    for (int v = 0; v <= top; ++v) {
      std::uint8_t* entry = layout.table[v];
      entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(v * 255 / top);
      entry[3] = !layout.keyed || layout.key.gray != v;
    }
  }
  return layout;
}

// Converts one decoded row into raster pixels; false when any pixel is not opaque.
bool ConvertRow(const Layout& layout, const std::uint8_t* in, std::uint8_t* out, int width) {
  bool opaque = true;
  const bool wide = layout.depth == 16;
  switch (layout.colorType) {
    case PNG_COLOR_TYPE_PALETTE:
      for (int x = 0; x < width; ++x, out += 3) {
        const std::uint8_t* entry = layout.table[in[x]];
        std::memcpy(out, entry, 3);
        opaque &= entry[3] != 0;
      }
      break;
    case PNG_COLOR_TYPE_GRAY:
      if (!wide) {
        for (int x = 0; x < width; ++x, out += 3) {
          const std::uint8_t* entry = layout.table[in[x]];
          std::memcpy(out, entry, 3);
          opaque &= entry[3] != 0;
        }
      } else {
        for (int x = 0; x < width; ++x, out += 3, in += 2) {
          out[0] = out[1] = out[2] = Eight(in);
          opaque &= !layout.keyed || Sixteen(in) != layout.key.gray;
        }
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      for (int x = 0; x < width; ++x, out += 3) {
        if (!wide) {
          out[0] = out[1] = out[2] = in[0];
          opaque &= in[1] == 255;
          in += 2;
        } else {
          out[0] = out[1] = out[2] = Eight(in);
          opaque &= Eight(in + 2) == 255;
          in += 4;
        }
      }
      break;
    case PNG_COLOR_TYPE_RGB:  // 16 bits only: 8-bit rows are decoded straight into the raster
      for (int x = 0; x < width; ++x, out += 3, in += 6) {
        out[0] = Eight(in + 4);
        out[1] = Eight(in + 2);
        out[2] = Eight(in);
        opaque &= !layout.keyed || Sixteen(in) != layout.key.red ||
                  Sixteen(in + 2) != layout.key.green || Sixteen(in + 4) != layout.key.blue;
      }
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      for (int x = 0; x < width; ++x, out += 3) {
        if (!wide) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
          opaque &= in[3] == 255;
          in += 4;
        } else {
          out[0] = Eight(in + 4);
          out[1] = Eight(in + 2);
          out[2] = Eight(in);
          // Opaque is what rounds to an 8-bit alpha of 255, 65407 and up, as it did in Qt.
          opaque &= Eight(in + 6) == 255;
          in += 8;
        }
      }
      break;
  }
  return opaque;
}

bool KeyMissing(const Layout& layout, const std::uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, bgr += 3) {
    if (bgr[2] == layout.key.red && bgr[1] == layout.key.green && bgr[0] == layout.key.blue)
      return false;
  }
  return true;
}

}  // namespace

Raster ReadPng(std::span<const std::uint8_t> bytes, const std::string& source) {
  Input in{bytes.data(), bytes.size(), 0, false, {}};
  const ReadStructs structs(in);
  png_structp png = structs.Png();
  png_infop info = structs.Info();
  // Only the pixel count below limits a map; libpng's own caps on width and height (a million
  // each) would refuse long thin maps well under it. Chunk memory keeps libpng's defaults.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);

  if (!ReadHeader(png, info))
    Fail(source, std::string("damaged or truncated PNG") +
                     (in.fault[0] != 0 ? ": " + VisibleText(in.fault) : ""));
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (std::int64_t{width} * height > kMaxBmpPixels)
    Fail(source, "PNG of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels is larger than " + std::to_string(kMaxBmpPixels) + " pixels");

  // Any later step that libpng fails, in its words.
  const auto undecodable = [&] {
    Fail(source, std::string("PNG cannot be read: ") + VisibleText(in.fault));
  };
  const Layout layout = LayoutOf(png, info);
  const bool direct = layout.colorType == PNG_COLOR_TYPE_RGB && layout.depth == 8;
  int passes = 1;
  if (!StartRows(png, info, direct, &passes)) undecodable();

  Raster raster(static_cast<int>(width), static_cast<int>(height));
  bool opaque = true;
  if (direct) {
    if (!ReadRows(png, raster.Row(0), raster.RowBytes(), height, passes)) undecodable();
    for (png_uint_32 y = 0; y < height && layout.keyed && opaque; ++y)
      opaque = KeyMissing(layout, raster.Row(static_cast<int>(y)), raster.Width());
  } else {
    // An interlaced picture is only whole after its last pass; any other goes row by row.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 band = passes > 1 ? height : 1;
    std::vector<std::uint8_t> rows(rowBytes * band);
    for (png_uint_32 y = 0; y < height; y += band) {
      if (!ReadRows(png, rows.data(), rowBytes, band, passes)) undecodable();
      for (png_uint_32 i = 0; i < band && opaque; ++i)
        opaque = ConvertRow(layout, rows.data() + i * rowBytes, raster.Row(static_cast<int>(y + i)),
                            raster.Width());
    }
  }
  in.readingEnd = true;
  if (!ReadEnd(png, structs.End())) undecodable();
  if (!opaque)
    Fail(source, "PNG has transparent pixels; the rules need every colour exact and opaque");
  return raster;
}

std::vector<std::uint8_t> WritePng(const Raster& raster, PngEffort effort) {
  // Written directly rather than through a general encoder, whose filter search costs more
  // than a dozen sweeps of a full map.
  const std::vector<std::uint8_t> filtered = PngFilteredRows(raster);
  // A zlib stream is exactly an IDAT's content. An empty raster keeps the empty IDAT it always
  // had, so every output stays byte for byte what it was.
  uLongf zlibBytes = filtered.empty() ? 0 : compressBound(static_cast<uLong>(filtered.size()));
  std::vector<std::uint8_t> zlib(zlibBytes);
  if (!filtered.empty() &&
      compress2(zlib.data(), &zlibBytes, filtered.data(), static_cast<uLong>(filtered.size()),
                effort == PngEffort::Fast ? 1 : 6) != Z_OK)
    throw std::bad_alloc();
  zlib.resize(zlibBytes);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendPngChunk(png, "IHDR", PngHeaderData(raster));
  AppendPngChunk(png, "IDAT", zlib);
  AppendPngChunk(png, "IEND", {});
  return png;
}

}  // namespace kestrava
