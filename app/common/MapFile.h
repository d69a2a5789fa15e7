#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Bmp.h"
#include "ImageFormat.h"
#include "Png.h"
#include "Raster.h"

namespace kestrava {

// The longest map file read: the largest BMP accepted, at four bytes a pixel, and its headers.
inline constexpr std::uint64_t kMaxMapFileBytes = std::uint64_t(kMaxBmpPixels) * 4 + (1 << 20);

// A starting raster from a BMP or a PNG, told apart by their first bytes. Lossy pictures
// are refused, naming the file and why. The file is read no further than its picture
// reaches (large PNG text chunks are skipped unread), and never past kMaxMapFileBytes. Errors
// are IoError.
Raster LoadMapFile(const std::string& path);
// The bytes of a map file that LoadMapFile decodes, read within the same bounds; small text
// chunks (a save's run state) are kept.
std::vector<std::uint8_t> ReadMapFileBytes(const std::string& path);
// The same for bytes already in memory; `source` names them in messages.
Raster DecodeMap(std::span<const std::uint8_t> bytes, const std::string& source);

std::vector<std::uint8_t> EncodeRaster(const Raster& raster, ImageFormat format,
                                       PngEffort effort = PngEffort::Small);

}  // namespace kestrava
