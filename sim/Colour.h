#pragma once

#include <cstdint>

namespace kestrava {

// One pixel's colour. Identity is exact: two colours match only if all three bytes do.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// A colour as one number comes in two orders, each for its own readers.
//
// The packed colour, b * 65536 + g * 256 + r: blue in bits 16-23, green in 8-15, red in 0-7. It is
// the number the stored form description writes for a colour, so the window and the
// tests of what it shows speak it; the plain sweep compares colours in it.
constexpr std::uint32_t Packed(Rgb c) {
  return std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.r};
}

constexpr Rgb Unpacked(std::uint32_t packed) {
  return Rgb{static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
             static_cast<std::uint8_t>(packed >> 16)};
}

// The memory key, b + g * 256 + r * 65536: a raster pixel's three bytes (blue, green, red, in
// that order) read by one little-endian load and masked to 24 bits, so a scan over the raster
// gets it without moving a byte. The class map's colour lookup is keyed by it. It is the packed
// colour with red and blue exchanged.
constexpr std::uint32_t MemoryKey(Rgb c) {
  return std::uint32_t{c.b} | std::uint32_t{c.g} << 8 | std::uint32_t{c.r} << 16;
}

}  // namespace kestrava
