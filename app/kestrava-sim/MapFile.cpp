/*
 * Reads a starting raster by the format its bytes show, and encodes rasters as PNG or BMP.
 */
#include "MapFile.h"

#include "Bmp.h"
#include "Files.h"

namespace kestrava::simcli {

Raster LoadMapFile(const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  const auto format = FormatOfBytes(bytes);
  if (!format) {
    // The bytes are asked before the name, so a lossy picture under a misleading name is refused
    // for what it holds.
    if (auto lossy = LossyFormatOfBytes(bytes)) throw IoError(path + ": " + LossyRefusal(*lossy));
    if (auto lossy = LossyFormatOfName(path)) throw IoError(path + ": " + LossyRefusal(*lossy));
    throw IoError(path + ": not a BMP or PNG file");
  }
  if (*format == ImageFormat::Png) return ReadPng(bytes, path);
  try {
    return ReadBmp(bytes, path);
  } catch (const BmpError& e) {
    // Callers then have one error type to catch for both formats.
    throw IoError(e.what());
  }
}

std::vector<std::uint8_t> EncodeRaster(const Raster& raster, ImageFormat format, PngEffort effort) {
  return format == ImageFormat::Png ? WritePng(raster, effort) : WriteBmp(raster);
}

}  // namespace kestrava::simcli
