#include "Sweep.h"

#include <bit>

#include "ClassMap.h"
#include "DrawAhead.h"
#include "NeighbourMasks.h"

namespace kestrava {
namespace {

namespace pc = pixel_class;

constexpr int kAttemptLimit = DrawAhead::kAttemptLimit;
constexpr std::uint32_t kContestRange = 360;
constexpr std::uint8_t kCentre = DrawAhead::kCentre;

// Where each keypad cell lies relative to the cursor, indexed by Random(9).
struct Neighbourhood {
  std::ptrdiff_t cell[9];  // in the class map
  std::ptrdiff_t byte[9];  // in the raster (and its mirror)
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

void Put(std::uint8_t* p, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

// One generation's sweep. The hot loop keeps its state in locals: a byte store through the
// raster's pointer may alias anything reachable from memory, and would force reloads.
class Sweeper {
 public:
  Sweeper(Raster& map, ClassMap& classes, DrawAhead& draws, const Switches& switches)
      : map_(map), classes_(classes), draws_(draws), favour_(switches.favour) {
    for (const Faction& f : kFactions) {
      colourB_[f.number] = f.colour.b;
      colourG_[f.number] = f.colour.g;
      colourR_[f.number] = f.colour.r;
      steps_[f.number] = switches.doubleMove[f.number - 1] ? 2 : 1;
    }
  }

  Census Run();

 private:
  // Up to fifty attempts for a neighbour that is not blocked, from draw position `at`
  // (the last consumed), which moves on by the draws made; -1 when none is found.
  static int ChooseTarget(const std::uint8_t* cell, const Neighbourhood& n,
                          const std::uint8_t* directions, int& at) {
    for (int attempt = 0; attempt < kAttemptLimit; ++attempt) {
      const std::uint8_t d = directions[++at];
      if ((d != kCentre) & !pc::Blocks(cell[n.cell[d]])) return d;
    }
    return -1;
  }

  struct Paint {
    std::uint8_t b, g, r;
  };

  static void Take(std::uint8_t* cell, std::uint8_t* pixel, std::ptrdiff_t toMirror,
                   const Neighbourhood& n, int d, std::uint8_t source, Paint paint) {
    cell[n.cell[d]] = source;
    std::uint8_t* const target = pixel + n.byte[d];
    Put(target, paint.b, paint.g, paint.r);
    Put(target + toMirror, paint.b, paint.g, paint.r);
  }

  // One spread step of a faction pixel, any neighbourhood; true when it took a cell.
  static bool Spread(std::uint8_t* cell, std::uint8_t* pixel, std::ptrdiff_t toMirror,
                     const Neighbourhood& n, const std::uint8_t* directions,
                     const std::uint32_t* seeds, int& at, std::uint8_t source, Paint paint) {
    const int d = ChooseTarget(cell, n, directions, at);
    if (d < 0) return false;
    const std::uint8_t held = cell[n.cell[d]];
    if (!pc::IsFree(held)) {
      const std::uint32_t a = DrawAhead::Draw(seeds[at + 1], kContestRange);
      const std::uint32_t b = DrawAhead::Draw(seeds[at + 2], kContestRange);
      at += 2;
      if (held == source || b > a) return false;
    }
    Take(cell, pixel, toMirror, n, d, source, paint);
    return true;
  }

  // The wanderer's move: the cell it leaves takes the target's colour, or the capital's.
  static bool MoveWanderer(std::uint8_t* cell, std::uint8_t* pixel, std::ptrdiff_t toMirror,
                           const Neighbourhood& n, const std::uint8_t* directions, int& at,
                           bool favour) {
    const int d = ChooseTarget(cell, n, directions, at);
    if (d < 0) return false;
    std::uint8_t* const target = pixel + n.byte[d];
    if (favour) {
      const Rgb capital = kCapital.colour;
      cell[0] = static_cast<std::uint8_t>(kCapital.number);
      Put(pixel, capital.b, capital.g, capital.r);
      Put(pixel + toMirror, capital.b, capital.g, capital.r);
    } else {
      cell[0] = cell[n.cell[d]];
      Put(pixel, target[0], target[1], target[2]);
      Put(pixel + toMirror, target[0], target[1], target[2]);
    }
    cell[n.cell[d]] = pc::kWanderer;
    Put(target, 255, 255, 255);
    Put(target + toMirror, 255, 255, 255);
    return true;
  }

  Raster& map_;
  ClassMap& classes_;
  DrawAhead& draws_;
  bool favour_;
  std::uint8_t colourB_[pc::kCount] = {}, colourG_[pc::kCount] = {}, colourR_[pc::kCount] = {};
  int steps_[pc::kCount] = {};  // spread steps per visit
};

Census Sweeper::Run() {
  const int height = map_.Height();
  const int width = map_.Width();
  const Neighbourhood n = NeighbourhoodFor(classes_.Stride(), map_.RowBytes());
  std::uint8_t colourB[pc::kCount], colourG[pc::kCount], colourR[pc::kCount];
  int steps[pc::kCount];
  for (int c = 0; c < pc::kCount; ++c) {
    colourB[c] = colourB_[c];
    colourG[c] = colourG_[c];
    colourR[c] = colourR_[c];
    steps[c] = steps_[c];
  }
  const bool favour = favour_;
  std::int32_t counts[pc::kCount] = {};
  DrawAhead& draws = draws_;
  const std::uint32_t* const seeds = draws.Seeds();
  const std::uint8_t* const directions = draws.Directions();
  const std::uint8_t* const ringed = draws.RingedSpread();
  int at = 0;
  const std::ptrdiff_t toMirror = classes_.Mirror(0) - map_.Row(0);
  const std::ptrdiff_t stride = classes_.Stride();

  for (int y = 1; y <= height - 2; ++y) {
    std::uint8_t* const cells = classes_.Cell(0, y);
    std::uint8_t* const pixels = map_.Row(y);
    int block = 0;
    while (block < width) {
      if (at >= DrawAhead::kRefillAt) at = draws.Refill(at);
      const NeighbourMasks masks = MasksAt(cells + block, stride, width - block);
      if (masks.sources == 0) {
        block += 16;
        continue;
      }
      unsigned left = masks.sources;
      int next = block + 16;  // where the following block starts
      while (left != 0) {
        const int pos = std::countr_zero(left);
        std::uint8_t* const cell = cells + block + pos;
        std::uint8_t* const pixel = pixels + 3 * (block + pos);
        const std::uint8_t source = *cell;
        const unsigned bit = 1u << pos;
        if (masks.interior & bit) {
          // A run of pixels ringed by their own faction: every spread is a contest that
          // changes nothing, so only the draws move on.
          const int run = std::countr_zero(~(masks.interior >> pos));
          counts[source] += run;
          for (int s = run * steps[source]; s > 0; --s) at += ringed[at];
          left &= ~((bit << run) - 1);
          continue;
        }
        left &= ~bit;
        bool wrote = false;
        if (source == pc::kWanderer) {
          wrote = MoveWanderer(cell, pixel, toMirror, n, directions, at, favour);
        } else {
          ++counts[source];
          const Paint paint{colourB[source], colourG[source], colourR[source]};
          for (int step = steps[source]; step > 0; --step) {
            const int taken = ringed[at];
            if ((masks.ringed & bit) && taken < kAttemptLimit) [[likely]] {
              // Every neighbour is contested, so only centre draws fail and the ringed-spread
              // table says where the direction lies: no branch on the draws.
              const int d = directions[at + taken - 2];
              const std::uint8_t held = cell[n.cell[d]];
              const std::uint32_t a = DrawAhead::Draw(seeds[at + taken - 1], kContestRange);
              const std::uint32_t b = DrawAhead::Draw(seeds[at + taken], kContestRange);
              at += taken;
              if ((held != source) & (b <= a)) {
                Take(cell, pixel, toMirror, n, d, source, paint);
                wrote = true;
              }
            } else {
              wrote |= Spread(cell, pixel, toMirror, n, directions, seeds, at, source, paint);
            }
          }
        }
        if (wrote) {
          // The masks of the pixels after this one may have changed.
          next = block + pos + 1;
          break;
        }
      }
      block = next;
    }
  }

  draws.Refill(at);  // puts the last consumed seed first
  Census census{};
  for (int k = 0; k < kFactionCount; ++k) census[k] = counts[k + 1];
  return census;
}

}  // namespace

Census SweepGeneration(Raster& map, RandomSource& random, const Switches& switches) {
  const int height = map.Height();
  const int width = map.Width();
  if (height <= 2 || width == 0) return Census{};

  thread_local ClassMap classes;
  thread_local DrawAhead draws;
  classes.Follow(map);
  draws.Reset(random.Seed());
  const Census census = Sweeper(map, classes, draws, switches).Run();
  random.SetSeed(draws.Seeds()[0]);
  return census;
}

}  // namespace kestrava
