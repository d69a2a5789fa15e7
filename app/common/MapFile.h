#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "Bmp.h"
#include "ImageFormat.h"
#include "LargePages.h"
#include "Png.h"
#include "Raster.h"

namespace kestrava {

// The longest map file read: the largest BMP accepted, at four bytes a pixel, and its headers.
inline constexpr std::uint64_t kMaxMapFileBytes = std::uint64_t(kMaxBmpPixels) * 4 + (1 << 20);

// A map file's bytes, in large pages (LargePages.h): a map is about 1 MB, read once.
using MapBytes = std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>>;

// The largest picture a program opens; the window's is its map area. A larger one is refused
// by its header's size, before anything of its pixels is read or decoded.
struct PictureLimit {
  std::int64_t width = std::numeric_limits<std::int64_t>::max();
  std::int64_t height = std::numeric_limits<std::int64_t>::max();
};

// A map file's bytes, read no further than its picture reaches and never past
// kMaxMapFileBytes: a BMP up to its last pixel row, a PNG up to IEND without its long text
// chunks, which are skipped unread; anything else (no BMP or PNG signature) only its first
// bytes, enough for DecodeMap to say what it is. Errors are IoError naming the file.
MapBytes ReadMapBytes(const std::string& path, const PictureLimit& largest = {});

// A starting raster from a BMP or a PNG file, told apart by their first bytes. Lossy
// pictures are refused, naming the file and why. Errors are IoError.
Raster LoadMapFile(const std::string& path);
// The same for bytes already in memory; `source` names them in messages.
Raster DecodeMap(std::span<const std::uint8_t> bytes, const std::string& source);

}  // namespace kestrava
