#include "MapFile.h"

#include "Bmp.h"
#include "Files.h"

namespace kestrava {

Raster LoadMapFile(const std::string& path) { return DecodeMap(ReadWholeFile(path), path); }

Raster DecodeMap(std::span<const std::uint8_t> bytes, const std::string& source) {
  const auto format = FormatOfBytes(bytes);
  if (!format) {
    if (auto lossy = LossyFormatOfBytes(bytes)) throw IoError(source + ": " + LossyRefusal(*lossy));
    if (auto lossy = LossyFormatOfName(source)) throw IoError(source + ": " + LossyRefusal(*lossy));
    throw IoError(source + ": not a BMP or PNG file");
  }
  if (*format == ImageFormat::Png) return ReadPng(bytes, source);
  try {
    return ReadBmp(bytes, source);
  } catch (const BmpError& e) {
    throw IoError(e.what());
  }
}

std::vector<std::uint8_t> EncodeRaster(const Raster& raster, ImageFormat format, PngEffort effort) {
  return format == ImageFormat::Png ? WritePng(raster, effort) : WriteBmp(raster);
}

}  // namespace kestrava
