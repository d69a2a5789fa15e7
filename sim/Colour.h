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

// A colour as one 32-bit value: blue in bits 16-23, green in 8-15, red in 0-7.
constexpr std::uint32_t Packed(Rgb c) {
  return std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.r};
}

constexpr Rgb Unpacked(std::uint32_t packed) {
  return Rgb{static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
             static_cast<std::uint8_t>(packed >> 16)};
}

}  // namespace kestrava
