#include "Sweep.h"

#include "ClassMap.h"

namespace kestrava {
namespace {

namespace pc = pixel_class;

constexpr int kAttemptLimit = 50;
constexpr std::uint32_t kContestRange = 360;
constexpr int kCentre = 4;  // Random(9) of the keypad's 5: the cursor pixel itself

// Everything one generation's hot loop reads, in locals of the caller's frame.
struct Neighbourhood {
  std::ptrdiff_t cell[9];  // class-map offset of each keypad cell, indexed by Random(9)
  std::ptrdiff_t byte[9];  // raster offset of the same cell
};

Neighbourhood NeighbourhoodFor(std::ptrdiff_t stride, std::ptrdiff_t rowBytes) {
  Neighbourhood n{};
  for (int d = 0; d < 9; ++d) {
    const int dx = d % 3 - 1;
    const int dy = d < 3 ? 1 : d < 6 ? 0 : -1;
    n.cell[d] = dy * stride + dx;
    n.byte[d] = dy * rowBytes + 3 * dx;
  }
  return n;
}

inline std::uint32_t Draw(std::uint32_t& seed, std::uint32_t n) {
  seed = seed * RandomSource::kMultiplier + RandomSource::kIncrement;
  return static_cast<std::uint32_t>((std::uint64_t{seed} * n) >> 32);
}

// Up to fifty draws for a neighbour that is not blocked; -1 when none is found.
inline int ChooseTarget(const std::uint8_t* cell, const Neighbourhood& n, std::uint32_t& seed) {
  for (int attempt = 0; attempt < kAttemptLimit; ++attempt) {
    const int d = static_cast<int>(Draw(seed, 9));
    if ((d != kCentre) & !pc::Blocks(cell[n.cell[d]])) return d;
  }
  return -1;
}

// The wanderer's move: the cell it leaves takes the target's colour, or the capital's.
void MoveWanderer(std::uint8_t* cell, std::uint8_t* pixel, const Neighbourhood& n,
                  std::uint32_t& seed, bool favour) {
  const int d = ChooseTarget(cell, n, seed);
  if (d < 0) return;
  std::uint8_t* targetCell = cell + n.cell[d];
  std::uint8_t* target = pixel + n.byte[d];
  if (favour) {
    const Rgb capital = kCapital.colour;
    cell[0] = static_cast<std::uint8_t>(kCapital.number);
    pixel[0] = capital.b;
    pixel[1] = capital.g;
    pixel[2] = capital.r;
  } else {
    cell[0] = *targetCell;
    pixel[0] = target[0];
    pixel[1] = target[1];
    pixel[2] = target[2];
  }
  *targetCell = pc::kWanderer;
  target[0] = target[1] = target[2] = 255;
}

}  // namespace

Census SweepGeneration(Raster& map, RandomSource& random, const Switches& switches) {
  Census census{};
  const int height = map.Height();
  const int width = map.Width();
  if (height <= 2 || width == 0) return census;

  thread_local ClassMap classes;
  classes.Build(map);
  const Neighbourhood n = NeighbourhoodFor(classes.Stride(), map.RowBytes());

  std::uint8_t colourB[pc::kCount] = {}, colourG[pc::kCount] = {}, colourR[pc::kCount] = {};
  std::uint8_t spreads[pc::kCount] = {};  // spread steps per visit
  for (const Faction& f : kFactions) {
    colourB[f.number] = f.colour.b;
    colourG[f.number] = f.colour.g;
    colourR[f.number] = f.colour.r;
    spreads[f.number] = switches.doubleMove[f.number - 1] ? 2 : 1;
  }
  std::int32_t counts[pc::kCount] = {};
  std::uint32_t seed = random.Seed();
  const bool favour = switches.favour;

  for (int y = 1; y <= height - 2; ++y) {
    std::uint8_t* cells = classes.Cell(0, y);
    std::uint8_t* pixels = map.Row(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t source = cells[x];
      if (!pc::Spreads(source)) continue;
      std::uint8_t* cell = cells + x;
      std::uint8_t* pixel = pixels + 3 * x;
      if (source == pc::kWanderer) {
        MoveWanderer(cell, pixel, n, seed, favour);
        continue;
      }
      ++counts[source];
      for (int step = spreads[source]; step > 0; --step) {
        const int d = ChooseTarget(cell, n, seed);
        if (d < 0) continue;
        std::uint8_t* targetCell = cell + n.cell[d];
        const std::uint8_t held = *targetCell;
        if (!pc::IsFree(held)) {
          const std::uint32_t a = Draw(seed, kContestRange);
          const std::uint32_t b = Draw(seed, kContestRange);
          if (held == source || b > a) continue;
        }
        *targetCell = source;
        std::uint8_t* target = pixel + n.byte[d];
        target[0] = colourB[source];
        target[1] = colourG[source];
        target[2] = colourR[source];
      }
    }
  }

  random.SetSeed(seed);
  for (int k = 0; k < kFactionCount; ++k) census[k] = counts[k + 1];
  return census;
}

}  // namespace kestrava
