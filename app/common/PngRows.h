#pragma once

#include <cstdint>
#include <vector>

#include "Raster.h"

namespace kestrava {

// The image data of an 8-bit true-colour PNG of `raster` before it is deflated: each row led by
// its filter byte. Each row is stored as its difference from the row above ("Up"), which turns
// the map's flat areas into runs of zeros that deflate well.
std::vector<std::uint8_t> PngFilteredRows(const Raster& raster);

// The IHDR data of that PNG: its size, 8 bits, true colour, deflate, no interlace.
std::vector<std::uint8_t> PngHeaderData(const Raster& raster);

}  // namespace kestrava
