/*
 * Checks the BMP writer and reader against each other and, because a mistake shared by both would
 * survive a round trip, against bytes laid out by hand. Gradient supplies the pictures for the
 * round trips, while Header with Put16 and Put32 builds files the writer had no part in. The tests
 * of refusals start from a well-formed file, overwrite one or more header fields at their offsets
 * or cut the end off, and expect a BmpError. No test depends on another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "Bmp.h"

namespace kestrava {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first, as BMP fields are: 0x01020304 becomes 04 03 02 01. It overwrites in
// place, so all four bytes must already exist.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Neighbouring pixels differ and the channels follow different rules, so swapped rows, columns or
// channels show up. Values wrap at 256: x = 7 gives a red of 280 - 256 = 24.
Raster Gradient(int width, int height) {
  Raster r(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      r.SetPixel(x, y,
                 Rgb{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 30),
                     static_cast<std::uint8_t>(x + y)});
    }
  }
  return r;
}

// A BMP header of any depth, written by hand so the reader is not checked against itself.
Bytes Header(int width, int height, int bits, std::uint32_t paletteEntries = 0) {
  // 14 bytes of file header, 40 of information header, then four for each palette entry. The pixel
  // offset written below is this size, so callers append their rows directly.
  Bytes b(54 + paletteEntries * 4, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, static_cast<std::uint32_t>(b.size()));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  // A negative height marks rows stored from the top down; -2 is stored as 0xFFFFFFFE.
  Put32(b, 22, static_cast<std::uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint16_t>(bits));
  Put32(b, 46, paletteEntries);
  return b;
}

TEST(Bmp, RoundTripsEveryRowPadding) {
  for (int width : {1, 2, 3, 4, 5}) {
    const Raster original = Gradient(width, 3);
    const Bytes file = WriteBmp(original);
    // Rows are padded to a multiple of four bytes: widths 1 to 5 need 3, 6, 9, 12 and 15 bytes and
    // are stored in 4, 8, 12, 12 and 16, which covers paddings of 1, 2, 3 and 0.
    const std::size_t stored = (3 * width + 3) / 4 * 4;
    EXPECT_EQ(file.size(), 54 + stored * 3) << width;
    EXPECT_EQ(ReadBmp(file, "round.bmp"), original) << width;
  }
}

// The pieces WriteBmpTo hands on: the headers and whole rows first, then whole rows, none much
// larger than a piece is meant to be, and together a file that reads back as the picture.
TEST(Bmp, WritesInPiecesOfWholeRows) {
  struct Case {
    int width, height;
    // Worked out by hand: 640 pixels take 1,920 bytes, so 34 rows fit in 65,536 and 512 rows need
    // 16 pieces. A row of 30,000 pixels takes 90,000 bytes and goes alone.
    std::size_t pieces;
  };
  // The world map's size; rows that fill a piece exactly (4 bytes a row, 16,384 rows a
  // piece); rows longer than a piece; no rows at all.
  for (const Case c : {Case{640, 512, 16}, Case{1, 2 * 16384, 2}, Case{1, 2 * 16384 + 1, 3},
                       Case{30000, 3, 3}, Case{4, 0, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Raster original = Gradient(c.width, c.height);
    const std::size_t stored = (3 * static_cast<std::size_t>(c.width) + 3) / 4 * 4;
    std::vector<std::size_t> sizes;
    Bytes file;
    WriteBmpTo(original, [&](std::span<const std::uint8_t> piece) {
      sizes.push_back(piece.size());
      file.insert(file.end(), piece.begin(), piece.end());
    });
    ASSERT_EQ(sizes.size(), c.pieces);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      // The first piece also carries the 54 header bytes, which are no part of a row.
      const std::size_t rows = sizes[i] - (i == 0 ? 54 : 0);
      EXPECT_EQ(rows % stored, 0u) << "piece " << i;
      // A row is not split, so one longer than a piece sets the limit itself.
      EXPECT_LE(rows, std::max(kBmpPieceBytes, stored)) << "piece " << i;
    }
    EXPECT_EQ(file, WriteBmp(original));
    // The reader refuses a height of zero, so the picture without rows cannot be read back.
    if (c.height > 0) {
      EXPECT_EQ(ReadBmp(file, "pieces.bmp"), original);
    }
  }
}

TEST(Bmp, WritesBottomUpWithBlueFirst) {
  Raster r(1, 2);
  r.SetPixel(0, 0, Rgb{1, 2, 3});  // top row
  r.SetPixel(0, 1, Rgb{4, 5, 6});
  const Bytes file = WriteBmp(r);
  ASSERT_EQ(file.size(), 54u + 8);
  // One pixel takes three bytes and one of padding, so the bottom row starts at 54 and the top row
  // at 58.
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 57), (Bytes{6, 5, 4}));
  EXPECT_EQ(Bytes(file.begin() + 58, file.begin() + 61), (Bytes{3, 2, 1}));
}

TEST(Bmp, ReadsTopDownAndToleratesTrailingBytes) {
  Bytes file = Header(2, -2, 24);
  // Two rows of six bytes, each with two of padding, then two bytes that belong to no row.
  const Bytes rows = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0, 0, 0};
  file.insert(file.end(), rows.begin(), rows.end());
  const Raster r = ReadBmp(file, "topdown.bmp");
  EXPECT_EQ(r.Pixel(0, 0), (Rgb{30, 20, 10}));
  EXPECT_EQ(r.Pixel(1, 1), (Rgb{120, 110, 100}));
}

TEST(Bmp, ConvertsThirtyTwoAndEightBitPicturesToTwentyFour) {
  Bytes deep = Header(2, 1, 32);
  // Four bytes a pixel need no padding; the fourth, 255 here, does not reach the raster.
  for (std::uint8_t v : {1, 2, 3, 255, 4, 5, 6, 255}) deep.push_back(v);
  const Raster fromDeep = ReadBmp(deep, "deep.bmp");
  EXPECT_EQ(fromDeep.Pixel(0, 0), (Rgb{3, 2, 1}));
  EXPECT_EQ(fromDeep.Pixel(1, 0), (Rgb{6, 5, 4}));

  Bytes indexed = Header(3, 1, 8, 2);
  // Entries are blue, green, red and an unused byte, so entry 1 is Rgb{0, 58, 82}. The fourth
  // index pushed below is row padding.
  const Bytes palette = {0, 58, 0, 0, 82, 58, 0, 0};
  std::copy(palette.begin(), palette.end(), indexed.begin() + 54);
  for (std::uint8_t v : {1, 0, 1, 0}) indexed.push_back(v);
  const Raster fromIndexed = ReadBmp(indexed, "indexed.bmp");
  EXPECT_EQ(fromIndexed.Pixel(0, 0), (Rgb{0, 58, 82}));
  EXPECT_EQ(fromIndexed.Pixel(1, 0), (Rgb{0, 58, 0}));
}

TEST(Bmp, RefusesBrokenFilesNamingTheFault) {
  const Bytes good = WriteBmp(Gradient(4, 4));
  struct Case {
    const char* fault;
    std::function<void(Bytes&)> damage;
  };
  // Each change must be met by the named fault, even where it upsets other fields as well. The
  // height 0x80000000 is the one negative value whose sign cannot be turned in 32 bits.
  const Case cases[] = {
      {"not a BMP", [](Bytes& b) { b[0] = 'P'; }},
      {"not a BMP", [](Bytes& b) { b.resize(1); }},
      {"truncated BMP header", [](Bytes& b) { b.resize(30); }},
      {"unsupported 16 bits per pixel", [](Bytes& b) { Put16(b, 28, 16); }},
      {"unsupported BMP compression 1", [](Bytes& b) { Put32(b, 30, 1); }},
      {"unsupported BMP colour masks",
       [](Bytes& b) {
         Put16(b, 28, 32);
         Put32(b, 30, 3);
       }},
      {"width 0 is not positive", [](Bytes& b) { Put32(b, 18, 0); }},
      {"width -4 is not positive", [](Bytes& b) { Put32(b, 18, static_cast<std::uint32_t>(-4)); }},
      {"height is zero", [](Bytes& b) { Put32(b, 22, 0); }},
      {"larger than 268435456 pixels",
       [](Bytes& b) {
         // 32,768 x 16,384 is 536,870,912 pixels, twice the limit.
         Put32(b, 18, 1 << 15);
         Put32(b, 22, 1 << 14);
       }},
      {"larger than 268435456 pixels", [](Bytes& b) { Put32(b, 22, 0x80000000u); }},
      {"starts past the end", [](Bytes& b) { Put32(b, 10, 5000); }},
      {"truncated BMP pixel data", [](Bytes& b) { b.pop_back(); }},
      {"truncated BMP pixel data", [](Bytes& b) { Put32(b, 22, 5); }},
      {"truncated BMP palette",
       [](Bytes& b) {
         // 200 entries need 800 bytes, and the cut leaves six after the headers.
         Put16(b, 28, 8);
         Put32(b, 46, 200);
         b.resize(60);
       }},
      {"information header of 12 bytes", [](Bytes& b) { Put32(b, 14, 12); }},
      {"offset 20 points inside its headers", [](Bytes& b) { Put32(b, 10, 20); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one damage from hiding the next.
    Bytes damaged = good;
    c.damage(damaged);
    try {
      ReadBmp(damaged, "world.bmp");
      ADD_FAILURE() << "accepted: " << c.fault;
    } catch (const BmpError& e) {
      const std::string message = e.what();
      // Finding the name at position 0 means that the message starts with it.
      EXPECT_EQ(message.rfind("world.bmp: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
  }
}

TEST(Bmp, EightBitPictureRefusesHeaderOffsetsAndIndicesBeyondItsPalette) {
  auto indexed = [](std::uint8_t index) {
    Bytes b = Header(2, 1, 8, 2);
    // The second pixel gets the index under test; the last two bytes pad the row to four.
    b.insert(b.end(), {0, index, 0, 0});
    return b;
  };
  EXPECT_NO_THROW(ReadBmp(indexed(1), "ok.bmp"));
  EXPECT_THROW(
      try { ReadBmp(indexed(2), "beyond.bmp"); } catch (const BmpError& e) {
        EXPECT_STREQ(e.what(),
                     "beyond.bmp: BMP pixel (1, 0) has palette index 2 beyond its palette of 2 "
                     "colours");
        // Thrown again so that EXPECT_THROW still sees the BmpError after its message has been
        // compared.
        throw;
      },
      BmpError);
  // Pixels said to start in the palette would be read from its colours.
  Bytes intoPalette = indexed(1);
  // Offset 58 is past the headers and leaves enough bytes for the row, so only a check that counts
  // the palette can refuse it.
  Put32(intoPalette, 10, 54 + 4);
  EXPECT_THROW(ReadBmp(intoPalette, "palette.bmp"), BmpError);
}

TEST(Bmp, BytesUsedReachTheEndOfTheLastRow) {
  const Bytes file = WriteBmp(Gradient(5, 3));
  EXPECT_EQ(BmpBytesUsed(file, "five.bmp"), file.size());
  Bytes far = file;
  // The size comes from the headers alone, so an offset far beyond the real bytes is still
  // answered; with three rows of 16 bytes the sum stays just below 2^32.
  Put32(far, 10, 0xFFFFFF00u);
  EXPECT_EQ(BmpBytesUsed(far, "far.bmp"), 0xFFFFFF00u + 16 * 3);
  EXPECT_THROW(BmpBytesUsed(Bytes(file.begin(), file.begin() + 40), "short.bmp"), BmpError);
}

}  // namespace
}  // namespace kestrava
