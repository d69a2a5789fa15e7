#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Raster.h"

class QImage;

namespace kestrava {

// Reads a PNG into a 24-bit raster with exactly its colours. Any bit depth, palette or grey
// scale is accepted; a pixel that is not fully opaque is refused, since its colour would be
// a guess. Errors are IoError naming `source`.
Raster ReadPng(std::span<const std::uint8_t> bytes, const std::string& source);

// How hard the PNG encoder works: frames are written during a run and favour speed.
enum class PngEffort { Small, Fast };

std::vector<std::uint8_t> WritePng(const Raster& raster, PngEffort effort = PngEffort::Small);
// Any picture (the census plot) through Qt's own PNG encoder.
std::vector<std::uint8_t> EncodePng(const QImage& image);

}  // namespace kestrava
