#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Raster.h"

namespace kestrava::testing {

// Small maps drawn as text, one character a pixel:
//   S sea   M mountain   O open land   R route   W wanderer   K skip colour   I inert
//   a ... t factions 1 ... 20
Raster MapFrom(const std::vector<std::string_view>& rows);
std::vector<std::string> TextOf(const Raster& map);
Rgb ColourOf(char symbol);

// The first seed from which the draws Random(n_0), Random(n_1), ... satisfy `accept`.
// Lets a test force a direction or a contest's outcome through the real generator.
std::uint32_t SeedWhere(const std::vector<std::uint32_t>& ranges,
                        const std::function<bool(const std::vector<std::uint32_t>&)>& accept);

// The seed after `draws` calls of Random.
std::uint32_t SeedAfter(std::uint32_t seed, int draws);

// Keypad direction d (1-9) as the value Random(9) must return for it.
constexpr std::uint32_t Towards(int d) { return static_cast<std::uint32_t>(d - 1); }

}  // namespace kestrava::testing
