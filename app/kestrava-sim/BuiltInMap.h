#pragma once

#include <cstdint>
#include <span>

namespace kestrava::simcli {

// The shipped world map's BMP file, built into the program from the same asset the window's
// description stores, so that the simulator reads it without the description's Qt reader.
std::span<const std::uint8_t> BuiltInMapBytes();

}  // namespace kestrava::simcli
