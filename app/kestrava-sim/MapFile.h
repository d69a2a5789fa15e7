#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImageFormat.h"
#include "Png.h"
#include "Raster.h"

namespace kestrava::simcli {

// A starting raster from a BMP or a PNG, told apart by their first bytes. Lossy pictures
// are refused, naming the file and why. Errors are IoError.
Raster LoadMapFile(const std::string& path);

std::vector<std::uint8_t> EncodeRaster(const Raster& raster, ImageFormat format,
                                       PngEffort effort = PngEffort::Small);

}  // namespace kestrava::simcli
