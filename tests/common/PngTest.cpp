// PNG maps: every layout reads exactly as the Qt reader the simulator used to load read it,
// damaged and transparent files are refused in the tool's own words and without a sound from
// libpng, and WritePng keeps writing the bytes it always wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Bmp.h"
#include "Files.h"
#include "Png.h"
#include "PngChunks.h"
#include "RasterImage.h"

namespace kestrava {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const QByteArray& data) { return Bytes(data.begin(), data.end()); }

// Encodes through Qt into memory. The check is an EXPECT because the ASSERT macros return without
// a value, which a function returning Bytes cannot do.
Bytes QtWritten(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return BytesOf(data);
}

// Keeps the Qt reader's libpng complaints, which it prints itself, out of the test log.
class StderrQuiet {
 public:
  StderrQuiet() {
    // Flushed before the switch, so that text already buffered still reaches the real stderr.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    // If /dev/null cannot be opened, stderr stays as it is and the test merely gets noisier.
    if (null >= 0) {
      ::dup2(null, STDERR_FILENO);
      ::close(null);
    }
  }
  ~StderrQuiet() {
    if (saved_ < 0) return;
    // Flushed while the descriptor still points at /dev/null; later, the buffered complaints would
    // come out on the restored stderr.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  StderrQuiet(const StderrQuiet&) = delete;
  StderrQuiet& operator=(const StderrQuiet&) = delete;

 private:
  // A duplicate of the original stderr, owned by this object; negative if dup failed.
  int saved_;
};

// What the Qt-based reader made of a file: whether it decoded, whether every pixel came out
// opaque, and then the raster.
struct QtVerdict {
  // Both flags start false, so a default verdict means refused. The raster is filled only when
  // both are true.
  bool read = false;
  bool opaque = false;
  Raster raster;
};

QtVerdict QtRead(const Bytes& png) {
  const StderrQuiet quiet;
  // fromRawData wraps the bytes without copying them, so png has to outlive the buffer and the
  // reader.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(png.data()),
                                            static_cast<qsizetype>(png.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  // Zero lifts Qt's limit on the memory one image may take, so Qt does not refuse a picture for
  // its size alone. The setting is static and holds for later readers too.
  QImageReader::setAllocationLimit(0);
  QImage image = reader.read();
  if (image.isNull()) return {};
  // Having an alpha channel says nothing about its values, so the pixels are looked at one by one.
  if (image.hasAlphaChannel()) {
    // Brings 16-bit alphas down to 8 bits first, so it is Qt's rounding that decides what counts
    // as 255.
    image.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) != 255) return {true, false, {}};
      }
    }
  }
  return {true, true, RasterOf(image)};
}

// A PNG of any layout, put together here rather than by libpng so that a fault shared by the
// decoder's library and the writer cannot hide. Samples go row by row, pixel by pixel,
// channel by channel; every row is stored unfiltered.
struct Layout {
  int width = 0;
  int height = 0;
  int depth = 8;
  // 0 grey, 2 true colour, 3 palette, 4 grey and alpha, 6 true colour and alpha
  int colourType = 2;
  // Holds width * height * channels values in the picture's own depth, 0 to 2^depth - 1; for a
  // palette picture they are indices.
  std::vector<int> samples;
  bool interlaced = false;
  // Written as PLTE; left empty, no such chunk is written. The same goes for the two tRNS fields
  // below, of which a picture uses at most one.
  std::vector<std::array<std::uint8_t, 3>> palette;
  std::vector<std::uint8_t> alphas;  // tRNS of a palette
  std::vector<int> key;              // tRNS of grey (one sample) or true colour (three)
};

Layout Shaped(int width, int height, int depth, int colourType) {
  Layout l;
  l.width = width;
  l.height = height;
  l.depth = depth;
  l.colourType = colourType;
  return l;
}

// Samples per pixel. Grey and palette pictures both fall to the default of one.
int Channels(int colourType) {
  switch (colourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

// High byte first, as PNG stores its numbers. Bits above the low 16 are dropped by the casts, so a
// 32-bit side is written as two calls.
void PutBig16(Bytes& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// The pixels at x0, x0 + dx... of row y, packed as PNG stores them behind a filter byte of 0.
void PutRow(Bytes& out, const Layout& l, int y, int x0, int dx) {
  out.push_back(0);
  const int channels = Channels(l.colourType);
  int bits = 0;
  std::uint8_t partial = 0;
  for (int x = x0; x < l.width; x += dx) {
    for (int c = 0; c < channels; ++c) {
      // Widened to size_t before multiplying, so that the index is not computed in int.
      const int v = l.samples[(static_cast<std::size_t>(y) * l.width + x) * channels + c];
      if (l.depth == 16) {
        PutBig16(out, v);
      } else {
        // The leftmost sample goes into the highest bits. At depth 2 the samples 3, 0, 1 are
        // shifted by 6, 4 and 2 and give 0xC4 with two bits still free. At depth 8 the shift is 0
        // and each sample fills a byte.
        partial = static_cast<std::uint8_t>(partial | v << (8 - l.depth - bits));
        bits += l.depth;
        if (bits == 8) {
          out.push_back(partial);
          partial = 0;
          bits = 0;
        }
      }
    }
  }
  // Each row starts on a whole byte, so the unused low bits of its last byte stay zero: 9 pixels
  // at depth 1 take two bytes.
  if (bits > 0) out.push_back(partial);
}

Bytes Written(const Layout& l) {
  // PutRow indexes samples by the sides and channels, so a vector of another length would be read
  // past its end or leave samples unused.
  EXPECT_EQ(l.samples.size(),
            static_cast<std::size_t>(l.width) * l.height * Channels(l.colourType));
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  for (const int side : {l.width, l.height}) {
    PutBig16(header, side >> 16);
    PutBig16(header, side & 0xFFFF);
  }
  // Depth and colour type, then compression and filter method, both 0 as PNG defines them, then 1
  // for Adam7 or 0 for none.
  header.insert(header.end(),
                {static_cast<std::uint8_t>(l.depth), static_cast<std::uint8_t>(l.colourType), 0, 0,
                 static_cast<std::uint8_t>(l.interlaced)});
  AppendPngChunk(png, "IHDR", header);
  // The order matters: PNG wants PLTE before tRNS, and both before IDAT.
  if (!l.palette.empty()) {
    Bytes plte;
    for (const auto& rgb : l.palette) plte.insert(plte.end(), rgb.begin(), rgb.end());
    AppendPngChunk(png, "PLTE", plte);
  }
  if (!l.alphas.empty()) AppendPngChunk(png, "tRNS", l.alphas);
  if (!l.key.empty()) {
    Bytes trns;
    for (const int v : l.key) PutBig16(trns, v);
    AppendPngChunk(png, "tRNS", trns);
  }
  Bytes raw;
  if (!l.interlaced) {
    for (int y = 0; y < l.height; ++y) PutRow(raw, l, y, 0, 1);
  } else {
    // Adam7: each pass a smaller picture of its own; a pass with no pixels has no rows.
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    // Each entry is the first column, first row, column step and row step of a pass.
    for (const auto& [x0, y0, dx, dy] : kPasses) {
      // A pass without columns must add nothing, yet PutRow would still write its filter byte for
      // each row. A pass without rows needs no check, as the loop below does not run.
      if (x0 >= l.width) continue;
      for (int y = y0; y < l.height; y += dy) PutRow(raw, l, y, x0, dx);
    }
  }
  // qCompress puts a 4-byte length before the zlib stream. PNG wants the stream alone, so mid(4)
  // drops it.
  const QByteArray zlib =
      qCompress(reinterpret_cast<const uchar*>(raw.data()), static_cast<qsizetype>(raw.size()))
          .mid(4);
  AppendPngChunk(png, "IDAT", BytesOf(zlib));
  AppendPngChunk(png, "IEND", {});
  return png;
}

// Samples below `top + 1`, scattered so that neighbours, rows and channels all differ.
std::vector<int> Scattered(std::size_t count, int top, std::uint32_t seed = 1) {
  // A linear congruential generator with a fixed seed, so a failing picture comes out the same in
  // each run. The unsigned state wraps at 32 bits by design.
  std::vector<int> samples(count);
  std::uint32_t state = seed;
  for (int& v : samples) {
    state = state * 1664525u + 1013904223u;
    // The lowest bits of such a generator repeat after a few steps, so they are shifted away
    // before the remainder is taken.
    v = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(top + 1));
  }
  return samples;
}

// 256 x 256 pixels: pixel i has sample i in channel 0, so every 16-bit value occurs; the other
// colour channels run down and scattered, and an alpha channel takes `alpha(i)`.
Layout EverySixteenBitValue(int colourType, const std::function<int(int)>& alpha = {}) {
  Layout l = Shaped(256, 256, 16, colourType);
  for (int i = 0; i < 65536; ++i) {
    l.samples.push_back(i);
    if (colourType == 2 || colourType == 6) {
      l.samples.push_back(65535 - i);
      // 7919 is odd, so this too takes each 16-bit value once as i runs through 65536 pixels. The
      // largest product, about 519 million, still fits an int.
      l.samples.push_back((i * 7919) & 0xFFFF);
    }
    // Without an alpha function each pixel is fully opaque.
    if (colourType == 4 || colourType == 6) l.samples.push_back(alpha ? alpha(i) : 65535);
  }
  return l;
}

// The 129 alphas from 65407 up all round to 255.
int OpaqueBand(int i) { return 65535 - i % 129; }

// The same red, green and blue as EverySixteenBitValue, but set through QImage so that
// QImageWriter chooses how to store them.
QImage EverySixteenBitValueImage(QImage::Format format, const std::function<int(int)>& alpha) {
  QImage image(256, 256, format);
  for (int i = 0; i < 65536; ++i) {
    image.setPixelColor(i % 256, i / 256,
                        QColor::fromRgba64(static_cast<quint16>(i), static_cast<quint16>(65535 - i),
                                           static_cast<quint16>((i * 7919) & 0xFFFF),
                                           static_cast<quint16>(alpha(i))));
  }
  return image;
}

// Qt's setPixelColor cannot set pixels of an indexed or mono picture, so callers who want one
// build Format_RGB888 here and convert it.
QImage PatternImage(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  const std::vector<int> samples = Scattered(std::size_t(width) * height * 3, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int* rgb = &samples[(std::size_t(y) * width + x) * 3];
      image.setPixelColor(x, y, QColor(rgb[0], rgb[1], rgb[2]));
    }
  }
  return image;
}

// An Indexed8 picture using only its first `used` colours of `colours`.
QImage IndexedImage(int colours, int used, int transparentEntry = -1) {
  // At a width of 45 the rows are padded in memory, since QImage aligns each scan line to 4 bytes.
  QImage image(45, 17, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < colours; ++i) table.push_back(qRgb(i * 37 % 256, 255 - i, i * 101 % 256));
  // The entry is see-through but may lie outside the first `used`: with 200 colours, 100 used and
  // entry 150, no pixel shows it and the picture is opaque.
  if (transparentEntry >= 0) table[transparentEntry] = qRgba(9, 9, 9, 0);
  image.setColorTable(table);
  const std::vector<int> indices = Scattered(std::size_t(45) * 17, used - 1);
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 45; ++x) image.setPixel(x, y, static_cast<uint>(indices[y * 45 + x]));
  }
  return image;
}

// Scatters samples over the depth's full range, alpha channels included, so callers who need an
// opaque picture overwrite the alphas. A palette picture still lacks its palette.
Layout Plain(int width, int height, int depth, int colourType, std::uint32_t seed = 1) {
  Layout l = Shaped(width, height, depth, colourType);
  l.samples = Scattered(std::size_t(width) * height * Channels(colourType), (1 << depth) - 1, seed);
  return l;
}

Layout Interlaced(Layout l) {
  l.interlaced = true;
  return l;
}

// A palette picture whose indices also reach past its `colours` entries.
Layout PaletteReachingPast(int width, int height, int depth, int colours) {
  // Indices cover the whole depth whatever the palette holds: with 3 colours at depth 2, index 3
  // occurs and has no entry. With 16 colours at depth 4 none reaches past.
  Layout l = Plain(width, height, depth, 3, 7);
  for (int i = 0; i < colours; ++i)
    l.palette.push_back({static_cast<std::uint8_t>(40 + i), static_cast<std::uint8_t>(200 - i),
                         static_cast<std::uint8_t>(i * 13)});
  return l;
}

// A picture in which some samples never occur, so that a tRNS key can name an unused colour.
Layout Without(Layout l, int sample, int replacement) {
  for (int& v : l.samples) {
    if (v == sample) v = replacement;
  }
  return l;
}

// The picture is kept as a function, so it is built when its test runs and not when the table is
// made.
struct LayoutCase {
  std::string name;
  std::function<Bytes()> png;
  int depth = 0;  // what IHDR must say, where the writer chose (QImageWriter); 0: not checked
  int colourType = 0;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

std::vector<LayoutCase> LayoutCases() {
  auto opaque = [](int) { return 65535; };
  std::vector<LayoutCase> cases = {
      // As QImageWriter stores QImage's formats.
      {"Rgb888", [] { return QtWritten(PatternImage(61, 13, QImage::Format_RGB888)); }, 8, 2},
      {"Argb32Opaque", [] { return QtWritten(PatternImage(33, 7, QImage::Format_ARGB32)); }, 8, 6},
      {"Indexed8", [] { return QtWritten(IndexedImage(200, 200)); }, 8, 3},
      {"Indexed8UnusedTransparentColour", [] { return QtWritten(IndexedImage(200, 100, 150)); }, 8,
       3},
      {"Grayscale8",
       [] {
         return QtWritten(
             PatternImage(40, 9, QImage::Format_RGB888).convertToFormat(QImage::Format_Grayscale8));
       },
       8, 0},
      {"Grayscale16EveryValue",
       [] {
         // Row y and column x hold y * 256 + x, which runs from 0 to 65535 without a gap.
         QImage image(256, 256, QImage::Format_Grayscale16);
         for (int y = 0; y < 256; ++y) {
           auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
           for (int x = 0; x < 256; ++x) row[x] = static_cast<quint16>(y * 256 + x);
         }
         return QtWritten(image);
       },
       16, 0},
      {"Mono",
       [] {
         return QtWritten(
             PatternImage(70, 5, QImage::Format_RGB888).convertToFormat(QImage::Format_Mono));
       },
       1, 3},
      {"Rgbx64EveryValue",
       [=] { return QtWritten(EverySixteenBitValueImage(QImage::Format_RGBX64, opaque)); }, 16, 2},
      {"Rgba64EveryValue",
       [=] { return QtWritten(EverySixteenBitValueImage(QImage::Format_RGBA64, opaque)); }, 16, 6},
      {"Rgba64OpaqueBandAlphas",
       [] { return QtWritten(EverySixteenBitValueImage(QImage::Format_RGBA64, OpaqueBand)); }, 16,
       6},
      // Layouts QImageWriter never writes.
      {"Grey1", [] { return Written(Plain(21, 6, 1, 0)); }},
      {"Grey2", [] { return Written(Plain(21, 6, 2, 0)); }},
      {"Grey4", [] { return Written(Plain(21, 6, 4, 0)); }},
      {"Grey1UnusedKey",
       [] {
         Layout l = Plain(9, 3, 1, 0);
         // A 1-bit picture has only two values, so all samples become 1 to leave 0 free for the
         // key.
         l.samples.assign(l.samples.size(), 1);
         l.key = {0};
         return Written(l);
       }},
      {"Grey4UnusedKey",
       [] {
         // Every 5 becomes a 6, after which the key 5 names a grey that no pixel has.
         Layout l = Without(Plain(21, 6, 4, 0), 5, 6);
         l.key = {5};
         return Written(l);
       }},
      {"Grey8UnusedKey",
       [] {
         Layout l = Without(Plain(30, 30, 8, 0), 77, 78);
         l.key = {77};
         return Written(l);
       }},
      {"Grey8KeyPastItsDepth",
       [] {
         Layout l = Plain(30, 3, 8, 0);
         // The key is 333, more than an 8-bit sample can hold. The picture is still expected to
         // read as opaque, in Qt and here.
         l.key = {256 + 77};
         return Written(l);
       }},
      {"Grey16EveryValueButTheKey",
       [] {
         Layout l = Without(EverySixteenBitValue(0), 0x1234, 0x1235);
         l.key = {0x1234};
         return Written(l);
       }},
      {"GreyAlpha8",
       [] {
         Layout l = Plain(19, 7, 8, 4);
         // Grey and alpha alternate, so the alphas sit at the odd positions. With four channels
         // below they start at 3 and come every fourth.
         for (std::size_t i = 1; i < l.samples.size(); i += 2) l.samples[i] = 255;
         return Written(l);
       }},
      {"GreyAlpha16EveryValue", [] { return Written(EverySixteenBitValue(4, OpaqueBand)); }},
      {"Rgb8UnusedKey",
       [] {
         Layout l = Plain(2, 1, 8, 2);
         // Both pixels share red and green with the key and differ from it in blue alone, so a
         // match on fewer than three channels would wrongly make them transparent.
         l.samples = {10, 20, 30, 10, 20, 31};
         l.key = {10, 20, 32};
         return Written(l);
       }},
      {"Rgb16EveryValue", [] { return Written(EverySixteenBitValue(2)); }},
      {"Rgba8",
       [] {
         Layout l = Plain(23, 9, 8, 6);
         for (std::size_t i = 3; i < l.samples.size(); i += 4) l.samples[i] = 255;
         return Written(l);
       }},
      {"Palette1", [] { return Written(PaletteReachingPast(37, 3, 1, 2)); }},
      {"Palette1OneColour", [] { return Written(PaletteReachingPast(37, 3, 1, 1)); }},
      {"Palette2PastItsColours", [] { return Written(PaletteReachingPast(37, 3, 2, 3)); }},
      {"Palette4PastItsColours", [] { return Written(PaletteReachingPast(37, 3, 4, 5)); }},
      {"Palette8PastItsColours", [] { return Written(PaletteReachingPast(37, 9, 8, 200)); }},
      {"Palette8ShortTrnsUnusedTransparent",
       [] {
         Layout l = PaletteReachingPast(20, 20, 8, 200);
         // Folds the indices back into the 200 colours. The next line then clears index 3, the one
         // entry whose alpha is 0.
         for (int& v : l.samples) v %= 200;
         l = Without(l, 3, 4);
         l.alphas = {255, 255, 255, 0, 255};  // entries past the fifth are opaque
         return Written(l);
       }},
      // Adam7, with odd sizes, and sizes small enough to leave passes empty.
      {"InterlacedRgb8", [] { return Written(Interlaced(Plain(13, 11, 8, 2))); }},
      {"InterlacedRgb8OnePixel", [] { return Written(Interlaced(Plain(1, 1, 8, 2))); }},
      {"InterlacedGrey2", [] { return Written(Interlaced(Plain(3, 2, 2, 0))); }},
      {"InterlacedGrey16", [] { return Written(Interlaced(Plain(17, 9, 16, 0))); }},
      {"InterlacedPalette4",
       [] { return Written(Interlaced(PaletteReachingPast(11, 14, 4, 16))); }},
      {"InterlacedRgba16",
       [] {
         Layout l = Interlaced(Plain(10, 10, 16, 6));
         // Passing the sample's position varies the alphas within the band that rounds to 255, so
         // they differ and still count as opaque.
         for (std::size_t i = 3; i < l.samples.size(); i += 4) l.samples[i] = OpaqueBand(int(i));
         return Written(l);
       }},
  };
  return cases;
}

class PngLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PngLayouts, ReadAsTheQtReaderReadThem) {
  const Bytes png = GetParam().png();
  if (GetParam().depth != 0) {
    // IHDR's data starts at byte 16, after the signature, a length and a type. Two 4-byte sides
    // follow, which puts the depth at 24 and the colour type at 25.
    ASSERT_GT(png.size(), 26u);
    ASSERT_EQ(png[24], GetParam().depth) << "QImageWriter stored another bit depth";
    ASSERT_EQ(png[25], GetParam().colourType) << "QImageWriter stored another colour type";
  }
  const QtVerdict qt = QtRead(png);
  // Checked before ReadPng is called, so that a fixture Qt refuses or finds transparent is not
  // blamed on the reader under test.
  ASSERT_TRUE(qt.read && qt.opaque) << "the fixture itself is not an opaque picture";
  const Raster raster = ReadPng(png, "layout.png");
  ASSERT_EQ(raster.Width(), qt.raster.Width());
  ASSERT_EQ(raster.Height(), qt.raster.Height());
  // Pixels are compared one at a time, so that a failure names the first that differs and both
  // colours.
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) {
      const Rgb want = qt.raster.Pixel(x, y);
      const Rgb got = raster.Pixel(x, y);
      ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
          << "pixel " << x << "," << y << ": " << int(got.r) << " " << int(got.g) << " "
          << int(got.b) << ", Qt read " << int(want.r) << " " << int(want.g) << " " << int(want.b);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Png, PngLayouts, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& test) { return test.param.name; });

TEST(PngRead, InterlacedPicturesReadAsTheirPlainTwins) {
  // No Qt here: the reader's two paths are held against each other. The pictures one pixel high or
  // wide leave several Adam7 passes empty.
  for (Layout l : {Plain(13, 11, 8, 2), Plain(3, 2, 2, 0), Plain(17, 9, 16, 4),
                   PaletteReachingPast(11, 14, 4, 16), Plain(9, 1, 16, 2), Plain(1, 9, 8, 0)}) {
    SCOPED_TRACE(testing::Message() << l.width << " x " << l.height << ", depth " << l.depth
                                    << ", colour type " << l.colourType);
    if (l.colourType == 4) {
      for (std::size_t i = 1; i < l.samples.size(); i += 2) l.samples[i] = 65535;
    }
    const Raster plain = ReadPng(Written(l), "plain.png");
    EXPECT_EQ(ReadPng(Written(Interlaced(l)), "interlaced.png"), plain);
  }
}

// A 16-bit alpha counts as opaque exactly when Qt's 8-bit alpha for it was 255.
TEST(PngRead, SixteenBitAlphaIsOpaqueFromWhereItRoundsTo255) {
  struct Edge {
    int alpha;
    bool opaque;
  };
  // One step in 8 bits is 257 in 16. 65407 / 257 is just over 254.5 and rounds to 255, while 65406
  // / 257 is just under. 65280 is 0xFF00, so taking the high byte alone would wrongly call it
  // opaque.
  const Edge edges[] = {{65535, true},  {65534, true},  {65408, true},  {65407, true},
                        {65406, false}, {65280, false}, {32768, false}, {0, false}};
  for (const int colourType : {4, 6}) {
    for (const Edge edge : edges) {
      SCOPED_TRACE(testing::Message() << "colour type " << colourType << ", alpha " << edge.alpha);
      // The edge alpha on one pixel among fully opaque ones.
      Layout l = Plain(3, 2, 16, colourType);
      const int channels = Channels(colourType);
      for (std::size_t i = channels - 1; i < l.samples.size(); i += channels) l.samples[i] = 65535;
      // The alpha of the fourth pixel, the first of the second row.
      l.samples[4 * channels - 1] = edge.alpha;
      const Bytes png = Written(l);
      const QtVerdict qt = QtRead(png);
      ASSERT_TRUE(qt.read);
      ASSERT_EQ(qt.opaque, edge.opaque) << "the table disagrees with Qt";
      if (edge.opaque) {
        EXPECT_EQ(ReadPng(png, "edge.png"), qt.raster);
      } else {
        EXPECT_THROW(ReadPng(png, "edge.png"), IoError);
      }
    }
  }
}

// Qt read 16-bit true colour with a tRNS key wrongly (its rows came out shifted, with alphas
// taken from the colours), so here the key alone is transparent, as in every other layout.
TEST(PngRead, SixteenBitTrueColourKeyMakesOnlyThatColourTransparent) {
  Layout l = Plain(5, 4, 16, 2);
  // These three are the second pixel's red, green and blue, set by hand so that the keys below can
  // be near misses of it.
  l.samples[3] = 0x1234;
  l.samples[4] = 0x5678;
  l.samples[5] = 0x9ABC;
  // Without a key Qt reads the picture correctly, so this reading is the reference for the keys
  // that match nothing.
  const Raster unkeyed = QtRead(Written(l)).raster;
  ASSERT_FALSE(unkeyed.Empty());
  // The first two keys differ from the second pixel by one in a single channel's low byte.
  // Comparing after a reduction to 8 bits would match them, so the full 16 bits have to be
  // compared.
  for (const auto& key : {std::vector<int>{0x1234, 0x5678, 0x9ABD},
                          std::vector<int>{0x1235, 0x5678, 0x9ABC}, std::vector<int>{0, 0, 0}}) {
    l.key = key;
    EXPECT_EQ(ReadPng(Written(l), "near.png"), unkeyed) << std::hex << key[0] << key[2];
  }
  l.key = {0x1234, 0x5678, 0x9ABC};
  EXPECT_THROW(ReadPng(Written(l), "keyed.png"), IoError);
}

// The chunks of a valid small picture, to damage.
Bytes SmallPng() { return Written(PaletteReachingPast(9, 5, 4, 16)); }

// The offset is that of the chunk's length field, so its data starts 8 bytes further on. A missing
// type fails the test and gives 0.
std::size_t ChunkOffset(const Bytes& png, const std::string& type) {
  for (const PngChunk& chunk : ReadPngChunks(png, "small.png")) {
    if (chunk.type == type) return chunk.offset;
  }
  ADD_FAILURE() << "no " << type;
  return 0;
}

// Rewrites the sides in place, width at byte 16 and height at 20, highest byte first: 20000
// becomes 00 00 4E 20. The image data stays that of the 9 x 5 picture.
Bytes WithHeader(std::uint32_t width, std::uint32_t height) {
  Bytes png = SmallPng();
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  // A chunk's CRC covers its type and data. It is renewed over IHDR's 13 bytes, since otherwise
  // the reader would stop at the checksum and never judge the sides.
  const std::uint32_t crc = PngCrc("IHDR", std::span(png).subspan(16, 13));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

Bytes Cut(Bytes png, std::size_t size) {
  png.resize(size);
  return png;
}

struct Refusal {
  std::string name;
  std::function<Bytes()> png;
  std::string said;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const std::string kTransparent =
    "PNG has transparent pixels; the rules need every colour exact and opaque";

// Built from kMaxBmpPixels, so the expected text follows when the limit is changed.
std::string SizeMessage(const std::string& size) {
  return "PNG of " + size + " pixels is larger than " + std::to_string(kMaxBmpPixels) + " pixels";
}

std::vector<Refusal> Refusals() {
  // The cuts fall on chunk borders: 8 bytes are the signature, and 33 add the 25 of IHDR, which
  // are length, type, 13 bytes of data and CRC.
  return {
      {"Empty", [] { return Bytes{}; }, "damaged or truncated PNG"},
      {"SignatureOnly", [] { return Cut(SmallPng(), 8); }, "damaged or truncated PNG"},
      {"HeaderOnly", [] { return Cut(SmallPng(), 33); }, "damaged or truncated PNG"},
      {"GarbageAfterSignature",
       [] {
         Bytes png = Cut(SmallPng(), 8);
         for (int i = 0; i < 64; ++i) png.push_back(static_cast<std::uint8_t>(i * 77 + 5));
         return png;
       },
       "damaged or truncated PNG"},
      {"ZeroWidth", [] { return WithHeader(0, 5); }, "damaged or truncated PNG"},
      {"CutInImageData",
       [] {
         const Bytes png = SmallPng();
         // Keeps the length, the type and the first 12 bytes of data, so the stream breaks off
         // while it is being inflated.
         return Cut(png, ChunkOffset(png, "IDAT") + 20);
       },
       "PNG cannot be read: "},
      {"NoIend",
       [] {
         const Bytes png = SmallPng();
         // All the image data is there, yet a file without its IEND is refused; compare
         // IendMissingItsCrc below, where only the CRC is gone.
         return Cut(png, ChunkOffset(png, "IEND"));
       },
       "PNG cannot be read: "},
      {"BadCrcInImageData",
       [] {
         Bytes png = SmallPng();
         // The byte before IEND is the last of IDAT's CRC, so the data itself is intact.
         png[ChunkOffset(png, "IEND") - 1] ^= 1;
         return png;
       },
       "PNG cannot be read: IDAT: CRC error"},
      {"BrokenDeflateWithGoodCrc",
       [] {
         Bytes png = SmallPng();
         const std::size_t at = ChunkOffset(png, "IDAT");
         // Between the two offsets lie the data and 12 bytes of length, type and CRC.
         const std::size_t length = ChunkOffset(png, "IEND") - at - 12;
         // The low half of a zlib stream's first byte is its method, 8 for deflate. Flipping those
         // four bits makes it 7, which zlib refuses.
         png[at + 8] ^= 0x0F;  // the zlib header
         const std::uint32_t crc = PngCrc("IDAT", std::span(png).subspan(at + 8, length));
         for (int i = 0; i < 4; ++i)
           png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
         return png;
       },
       "PNG cannot be read: "},
      // Refused from IHDR alone: the image data is far too short to decode.
      {"LargerThanAnyMap", [] { return WithHeader(20000, 20000); }, SizeMessage("20000 x 20000")},
      {"OnePixelTooMany", [] { return WithHeader(16384, 16385); }, SizeMessage("16384 x 16385")},
      {"WidestPngCanSay", [] { return WithHeader(0x7FFFFFFF, 1); }, SizeMessage("2147483647 x 1")},
      {"UsedTransparentPaletteColour",
       [] {
         Layout l = PaletteReachingPast(9, 5, 4, 16);
         // Entry 2 is one short of opaque. Setting a sample to 2 makes sure that some pixel uses
         // it, since unused entries do no harm.
         l.alphas = {255, 255, 254};
         l.samples[7] = 2;
         return Written(l);
       },
       kTransparent},
      {"Rgba8Alpha254",
       [] {
         Layout l = Plain(4, 4, 8, 6);
         // Position 39 is 9 * 4 + 3, the alpha of pixel 9.
         for (std::size_t i = 3; i < l.samples.size(); i += 4) l.samples[i] = i == 39 ? 254 : 255;
         return Written(l);
       },
       kTransparent},
      {"GreyAlpha16Alpha65406",
       [] {
         Layout l = Plain(4, 4, 16, 4);
         for (std::size_t i = 1; i < l.samples.size(); i += 2)
           l.samples[i] = i == 9 ? 65406 : 65535;
         return Written(l);
       },
       kTransparent},
      {"Grey2KeyUsed",
       [] {
         Layout l = Plain(8, 3, 2, 0);
         // Taking the key from the picture's own samples ensures that at least one pixel matches
         // it.
         l.key = {l.samples[13]};
         return Written(l);
       },
       kTransparent},
      {"Grey16KeyUsed",
       [] {
         Layout l = Plain(8, 3, 16, 0);
         l.key = {l.samples[21]};
         return Written(l);
       },
       kTransparent},
      {"Rgb8KeyUsed",
       [] {
         Layout l = Plain(8, 3, 8, 2);
         // Positions 30 to 32 are the three channels of pixel 10; a key mixed from two pixels
         // might match none.
         l.key = {l.samples[30], l.samples[31], l.samples[32]};
         return Written(l);
       },
       kTransparent},
  };
}

class PngRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(PngRefusals, NameTheFileAndSayWhyWithoutLibpngSpeaking) {
  const Bytes png = GetParam().png();
  // Capturing starts after the picture is built, so that only what ReadPng prints is caught. Both
  // paths below must end it, as GoogleTest allows one capture of stderr at a time.
  testing::internal::CaptureStderr();
  try {
    ReadPng(png, "map.png");
    testing::internal::GetCapturedStderr();
    ADD_FAILURE() << "accepted";
  } catch (const IoError& e) {
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string message = e.what();
    // Only the start is compared, because in some refusals further detail follows the fixed words.
    EXPECT_EQ(message.rfind("map.png: " + GetParam().said, 0), 0u) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Png, PngRefusals, ::testing::ValuesIn(Refusals()),
                         [](const auto& test) { return test.param.name; });

// Reads `png` as the Qt reader would have: the same raster where it gave one, a refusal in
// the tool's words where it gave none, and never a word from libpng.
void ExpectReadAsQtDid(const Bytes& png, const std::string& what) {
  SCOPED_TRACE(what);
  // Done before the capture begins, because QtRead swaps stderr itself and restores it on return.
  const QtVerdict qt = QtRead(png);
  testing::internal::CaptureStderr();
  try {
    const Raster raster = ReadPng(png, "damaged.png");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(qt.read && qt.opaque) << "Qt refused it";
    // The raster is meaningful only when Qt gave one; otherwise the line above has already
    // recorded the failure.
    if (qt.read && qt.opaque) {
      EXPECT_EQ(raster, qt.raster);
    }
  } catch (const IoError& e) {
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(qt.read && qt.opaque) << "Qt read it; here: " << e.what();
    EXPECT_EQ(std::string(e.what()).rfind("damaged.png: ", 0), 0u) << e.what();
  }
}

// Some writers leave off IEND's CRC; Qt read such files, and so does ReadPng.
TEST(PngRead, IendMissingItsCrcIsStillRead) {
  const Bytes png = SmallPng();
  const Raster whole = ReadPng(png, "whole.png");
  // IEND's CRC is the file's last 4 bytes, so up to 4 may be missing. The fifth is part of the
  // chunk's type, and losing it makes the file unreadable.
  for (std::size_t missing = 1; missing <= 4; ++missing) {
    EXPECT_EQ(ReadPng(Cut(png, png.size() - missing), "cut.png"), whole) << missing;
  }
  for (std::size_t missing = 0; missing <= 6; ++missing) {
    ExpectReadAsQtDid(Cut(png, png.size() - missing), std::to_string(missing) + " bytes missing");
  }
  EXPECT_THROW(ReadPng(Cut(png, png.size() - 5), "cut.png"), IoError);
}

// Every cut, every flipped byte, and every image-data byte changed behind a correct CRC (so
// that inflating and unfiltering meet the fault): read or refused as Qt did, never a crash.
TEST(PngRead, DamagedFilesAreReadOrRefusedAsQtDid) {
  // An interlaced picture whose key no pixel has: a changed byte can make a pixel match, which
  // turns an opaque picture into one to refuse.
  Layout keyed = Without(Interlaced(Plain(7, 6, 8, 0)), 9, 10);
  keyed.key = {9};
  Layout rgba = Plain(6, 5, 16, 6);
  // Alphas at or near the lower edge of the opaque band, so that small damage can tip a pixel over
  // it.
  for (std::size_t i = 3; i < rgba.samples.size(); i += 4) rgba.samples[i] = OpaqueBand(int(i));
  for (const Bytes& png : {SmallPng(), Written(keyed), Written(rgba)}) {
    for (std::size_t size = 0; size < png.size(); ++size)
      ExpectReadAsQtDid(Cut(png, size), "cut to " + std::to_string(size));
    for (std::size_t at = 0; at < png.size(); ++at) {
      Bytes flipped = png;
      // Nothing repairs the CRC here, so this tests the checks on signature, lengths, types and
      // checksums.
      flipped[at] ^= 0xA5;
      ExpectReadAsQtDid(flipped, "byte " + std::to_string(at) + " flipped");
    }
    const std::size_t idat = ChunkOffset(png, "IDAT");
    const std::size_t length = ChunkOffset(png, "IEND") - idat - 12;
    for (std::size_t at = 0; at < length; ++at) {
      // Only the data changes and the CRC is made to match, which lets the fault through to zlib
      // and the row filters.
      Bytes changed = png;
      changed[idat + 8 + at] ^= 0x21;
      const std::uint32_t crc = PngCrc("IDAT", std::span(changed).subspan(idat + 8, length));
      for (int i = 0; i < 4; ++i)
        changed[idat + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
      ExpectReadAsQtDid(changed, "image data byte " + std::to_string(at) + " changed");
    }
  }
}

Raster Pattern(int width, int height, std::uint32_t seed = 1) {
  Raster raster(width, height);
  const std::vector<int> samples = Scattered(raster.Bytes().size(), 255, seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The samples are laid out blue, green, red, like the raster's own bytes, and are turned
      // round for Rgb.
      const int* bgr = &samples[(std::size_t(y) * width + x) * 3];
      raster.SetPixel(x, y,
                      Rgb{static_cast<std::uint8_t>(bgr[2]), static_cast<std::uint8_t>(bgr[1]),
                          static_cast<std::uint8_t>(bgr[0])});
    }
  }
  return raster;
}

// libpng refuses sides over a million pixels unless told otherwise; maps are capped by their
// pixel count alone.
TEST(PngRead, LongThinMapsPastAMillionPixelsASideAreRead) {
  // 1000001 is one past libpng's default limit. Both directions are tried because width and height
  // are limited separately.
  for (const auto& [width, height] : {std::pair{1, 1000001}, std::pair{1000001, 1}}) {
    const Raster map = Pattern(width, height);
    EXPECT_EQ(ReadPng(WritePng(map, PngEffort::Fast), "thin.png"), map) << width << " x " << height;
  }
}

// The encoding WritePng had, deflating through qCompress (a zlib stream behind a 4-byte
// length), kept here as the reference for its bytes.
Bytes QCompressEncoding(const Raster& raster, int level) {
  const std::size_t rowBytes = raster.RowBytes();
  QByteArray filtered;
  for (int y = 0; y < raster.Height(); ++y) {
    // Filter 0, none, for the first row, which has nothing above it, and filter 2, Up, for the
    // others.
    filtered.append(static_cast<char>(y > 0 ? 2 : 0));
    for (std::size_t x = 0; x < rowBytes; x += 3) {
      // The raster keeps blue first and PNG wants red first, so each pixel's bytes are taken from
      // the back.
      for (const std::size_t channel : {x + 2, x + 1, x}) {
        const int above = y > 0 ? raster.Row(y - 1)[channel] : 0;
        // The difference is kept modulo 256: 10 under 250 gives -240, stored as 16, and a reader
        // adding 250 gets 266, which is 10 again.
        filtered.append(static_cast<char>(raster.Row(y)[channel] - above));
      }
    }
  }
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  for (const int side : {raster.Width(), raster.Height()}) {
    PutBig16(header, side >> 16);
    PutBig16(header, side & 0xFFFF);
  }
  header.insert(header.end(), {8, 2, 0, 0, 0});
  AppendPngChunk(png, "IHDR", header);
  AppendPngChunk(png, "IDAT", BytesOf(qCompress(filtered, level).mid(4)));
  AppendPngChunk(png, "IEND", {});
  return png;
}

// One colour with a single line across the middle. After the Up filter most rows are zeros, the
// opposite of the scattered pictures.
Raster Flat(int width, int height) {
  Raster raster(width, height, Rgb{200, 30, 90});
  for (int x = 0; x < width; ++x) raster.SetPixel(x, height / 2, Rgb{1, 2, 3});
  return raster;
}

TEST(PngWrite, WritesTheBytesItAlwaysWrote) {
  const Raster noisy = Pattern(203, 101, 5);
  // Otherwise the two efforts could be mixed up unseen.
  ASSERT_NE(QCompressEncoding(noisy, 1), QCompressEncoding(noisy, 6));
  // The rasters run from an empty one to noise, since zlib's output depends on the data as well as
  // the level. Small has to match level 6 and Fast level 1.
  for (const Raster& raster : {Raster(), Pattern(1, 1), Pattern(37, 23), Flat(64, 64), noisy}) {
    SCOPED_TRACE(testing::Message() << raster.Width() << " x " << raster.Height());
    EXPECT_EQ(WritePng(raster, PngEffort::Small), QCompressEncoding(raster, 6));
    EXPECT_EQ(WritePng(raster, PngEffort::Fast), QCompressEncoding(raster, 1));
  }
}

TEST(PngWrite, ReadsBackAsTheSameRasterHereAndInQt) {
  // The empty raster of the test above is left out, because a PNG with a side of zero is refused
  // on reading.
  for (const Raster& raster : {Pattern(1, 1), Pattern(37, 23), Flat(64, 64), Pattern(203, 101)}) {
    for (const PngEffort effort : {PngEffort::Small, PngEffort::Fast}) {
      SCOPED_TRACE(testing::Message()
                   << raster.Width() << " x " << raster.Height() << ", effort " << int(effort));
      const Bytes png = WritePng(raster, effort);
      EXPECT_EQ(ReadPng(png, "round.png"), raster);
      // Qt reads the file as well, so a mistake shared by WritePng and ReadPng would still show.
      const QtVerdict qt = QtRead(png);
      ASSERT_TRUE(qt.read && qt.opaque);
      EXPECT_EQ(qt.raster, raster);
    }
  }
}

}  // namespace
}  // namespace kestrava
