#pragma once

#include <cstdint>
#include <span>

#include "Raster.h"

namespace kestrava::simcli {

// The shipped world map's BMP file, built into the program from the same asset the window's
// description stores, so that the simulator reads it without the description's Qt reader.
std::span<const std::uint8_t> BuiltInMapBytes();

// How messages name it.
inline constexpr const char* kBuiltInMapName = "the built-in world map";

// Its raster; IoError naming it should the bytes be bad.
Raster DecodeBuiltInMap();

}  // namespace kestrava::simcli
