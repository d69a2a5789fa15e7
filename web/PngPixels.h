#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Raster.h"

namespace kestrava::web {

// A PNG read in two halves around the inflate, which the browser does (its
// DecompressionStream): the chunks first, the pixels from the inflated image data after.
struct PngLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 0;
  int colorType = 0;
  bool interlaced = false;
  std::vector<std::uint8_t> palette;  // red, green, blue triples
  std::vector<std::uint8_t> trns;     // the tRNS chunk's data, if any
};

// The header and colour chunks and the image data still deflated (a zlib stream). Errors are
// IoError naming `source`, in the words the programs' reader uses.
PngLayout ReadPngLayout(std::span<const std::uint8_t> png, const std::string& source,
                        std::vector<std::uint8_t>& zlibStream);

// The bytes the image data inflates to: the rows of every pass, each led by its filter byte.
std::uint64_t InflatedSize(const PngLayout& layout);

// The pixels, with the colours the programs' reader gives them; a pixel that is not fully
// opaque refuses the picture.
Raster PngPixels(const PngLayout& layout, std::span<const std::uint8_t> inflated,
                 const std::string& source);

// The whole PNG around a deflated `zlibStream` of PngFilteredRows(raster), with `text` as a tEXt
// chunk's data right after the header.
std::vector<std::uint8_t> PngFile(const Raster& raster, std::span<const std::uint8_t> text,
                                  std::span<const std::uint8_t> zlibStream);

}  // namespace kestrava::web
