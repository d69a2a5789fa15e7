#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Raster.h"

namespace kestrava {

// Reads a PNG into a 24-bit raster with exactly its colours. Any bit depth, palette or grey
// scale is accepted; a pixel that is not fully opaque is refused, since its colour would be
// a guess. 16-bit samples are rounded to the nearest 8-bit value, and a 16-bit alpha counts as
// opaque when it rounds to 255 (65407 and up), as the Qt reader this replaced had it. Errors
// are IoError naming `source`.
Raster ReadPng(std::span<const std::uint8_t> bytes, const std::string& source);

// How hard the PNG encoder works: frames are written during a run and favour speed.
enum class PngEffort { Small, Fast };

// An 8-bit true-colour PNG; the same raster and effort always give the same bytes.
std::vector<std::uint8_t> WritePng(const Raster& raster, PngEffort effort = PngEffort::Small);

}  // namespace kestrava
