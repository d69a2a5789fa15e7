/*
 * Turns small text maps into rasters and back, and finds generator seeds that make a test's random
 * draws come out as wanted. MapFrom and TextOf both go through ColourOf, so a symbol stands for
 * the same colour in both directions. The seed functions run the real RandomSource, one searching
 * for a starting seed and the other stepping on by a number of draws.
 */
#include "MapFixture.h"

#include <stdexcept>

#include "Legend.h"
#include "Random.h"

namespace kestrava::testing {

Rgb ColourOf(char symbol) {
  switch (symbol) {
    case 'S':
      return kSea;
    case 'M':
      return kMountain;
    case 'O':
      return kOpenLand;
    case 'R':
      return kRoute;
    case 'W':
      return kWanderer;
    case 'K':
      return kSkip;
    case 'I':
      return Rgb{0, 129, 0};
  }
  if (symbol >= 'a' && symbol < 'a' + kFactionCount) return kFactions[symbol - 'a'].colour;
  throw std::invalid_argument(std::string("unknown map symbol ") + symbol);
}

Raster MapFrom(const std::vector<std::string_view>& rows) {
  const int height = static_cast<int>(rows.size());
  const int width = height == 0 ? 0 : static_cast<int>(rows.begin()->size());
  Raster map(width, height);
  int y = 0;
  for (std::string_view row : rows) {
    if (static_cast<int>(row.size()) != width) throw std::invalid_argument("ragged fixture");
    for (int x = 0; x < width; ++x) map.SetPixel(x, y, ColourOf(row[x]));
    ++y;
  }
  return map;
}

std::vector<std::string> TextOf(const Raster& map) {
  // A symbol that ColourOf accepts must be listed here too, or its pixels read back as '?'; one
  // that it rejects would make it throw.
  static const std::string symbols = "SMORWKIabcdefghijklmnopqrst";
  std::vector<std::string> rows;
  for (int y = 0; y < map.Height(); ++y) {
    std::string row;
    for (int x = 0; x < map.Width(); ++x) {
      char found = '?';
      for (char s : symbols) {
        if (ColourOf(s) == map.Pixel(x, y)) found = s;
      }
      row += found;
    }
    rows.push_back(row);
  }
  return rows;
}

std::uint32_t SeedWhere(const std::vector<std::uint32_t>& ranges,
                        const std::function<bool(const std::vector<std::uint32_t>&)>& accept) {
  std::vector<std::uint32_t> draws(ranges.size());
  for (std::uint32_t seed = 0; seed < 100'000'000; ++seed) {
    RandomSource random(seed);
    // All the draws are made before accept is asked, so its condition can compare one with
    // another.
    for (std::size_t i = 0; i < ranges.size(); ++i) draws[i] = random.Random(ranges[i]);
    if (accept(draws)) return seed;
  }
  throw std::runtime_error("no seed gives the wanted draws");
}

std::uint32_t SeedAfter(std::uint32_t seed, int draws) {
  RandomSource random(seed);
  // The range scales the result but not the next seed, so Random(1) steps like any other call:
  // seed 0 becomes 1.
  for (int i = 0; i < draws; ++i) random.Random(1);
  return random.Seed();
}

}  // namespace kestrava::testing
