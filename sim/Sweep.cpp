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

  // `count` spread steps of a faction pixel in any neighbourhood; true when one took a
  // cell. The pixel's blocked-neighbour byte settles its first four attempts without a
  // branch; more are needed only when most neighbours block.
  [[gnu::noinline]] static bool Spread(std::uint8_t* cell, std::uint8_t* pixel,
                                       std::ptrdiff_t toMirror, std::ptrdiff_t toBlocked,
                                       const Neighbourhood& n, const std::uint8_t* directions,
                                       const std::uint32_t* seeds, int& at,
                                       std::uint8_t source, Paint paint, int count) {
    const unsigned blocked = cell[toBlocked];
    const unsigned fails = (blocked & 0x0Fu) | (blocked & 0xF0u) << 1 | 1u << kCentre;
    bool took = false;
    for (; count > 0; --count) {
      const std::uint8_t* const next = directions + at + 1;
      const unsigned failed = (fails >> next[0] & 1u) | (fails >> next[1] & 1u) << 1 |
                              (fails >> next[2] & 1u) << 2 | (fails >> next[3] & 1u) << 3;
      const int misses = std::countr_zero(~failed);
      int d;
      if (misses < 4) [[likely]] {
        d = next[misses];
        at += misses + 1;
      } else {
        at += 4;
        d = -1;
        for (int attempt = 4; attempt < kAttemptLimit; ++attempt) {
          const std::uint8_t tried = directions[++at];
          if ((fails >> tried & 1u) == 0) {
            d = tried;
            break;
          }
        }
        if (d < 0) continue;
      }
      const std::uint8_t held = cell[n.cell[d]];
      if (!pc::IsFree(held)) {
        const std::uint32_t a = DrawAhead::Draw(seeds[at + 1], kContestRange);
        const std::uint32_t b = DrawAhead::Draw(seeds[at + 2], kContestRange);
        at += 2;
        if (held == source || b > a) continue;
      }
      Take(cell, pixel, toMirror, n, d, source, paint);
      took = true;
    }
    return took;
  }

  // The wanderer's move: the cell it leaves takes the target's colour, or the capital's.
  [[gnu::noinline]] static bool MoveWanderer(ClassMap& classes, std::uint8_t* cell,
                                             std::uint8_t* pixel, std::ptrdiff_t toMirror,
                                             const Neighbourhood& n,
                                             const std::uint8_t* directions, int& at,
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
    classes.MarkBlocking(cell, false);
    classes.MarkBlocking(cell + n.cell[d], true);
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
  const std::ptrdiff_t toBlocked = classes_.ToBlocked();

  for (int y = 1; y <= height - 2; ++y) {
    std::uint8_t* const cells = classes_.Cell(0, y);
    std::uint8_t* const pixels = map_.Row(y);
    int block = 0;
    while (block < width) {
      if (at >= DrawAhead::kRefillAt) at = draws.Refill(at);
      NeighbourMasks masks = MasksAt(cells + block, stride, width - block);
      if (masks.sources == 0) {
        block += 16;
        continue;
      }
      unsigned left = masks.sources;
      while (left != 0) {
        const int pos = std::countr_zero(left);
        const int x = block + pos;
        std::uint8_t* const cell = cells + x;
        const std::uint8_t source = *cell;
        const unsigned bit = 1u << pos;
        if (masks.interior & bit) {
          // A run of pixels ringed by their own faction: every spread is a contest that
          // changes nothing, so only the draws move on.
          const int run = std::countr_zero(~(masks.interior >> pos));
          counts[source] += run;
          for (int s = run * steps[source]; s > 0; --s) {
            // Most spreads take three draws; a branch on that lets the next spread start
            // before this one's count is loaded.
            const int taken = ringed[at];
            if (taken != 3) [[unlikely]] at += taken - 3;
            at += 3;
          }
          left &= ~((bit << run) - 1);
          continue;
        }
        left &= ~bit;
        bool wrote = false;
        if (masks.ringed & bit) {
          // Every neighbour is contested, so only centre draws fail and the ringed-spread
          // table says where the direction lies: no branch on the draws.
          ++counts[source];
          int count = steps[source];
          do {
            // As above, three draws are assumed and a longer count takes a branch.
            int taken = ringed[at];
            if (taken != 3) [[unlikely]] {
              if (taken >= kAttemptLimit) {
                wrote |= Spread(cell, pixels + 3 * x, toMirror, toBlocked, n, directions, seeds, at, source,
                                {colourB[source], colourG[source], colourR[source]}, 1);
                continue;
              }
              at += taken - 3;
            }
            taken = 3;
            const int d = directions[at + taken - 2];
            const std::uint8_t held = cell[n.cell[d]];
            const std::uint32_t a = DrawAhead::Draw(seeds[at + taken - 1], kContestRange);
            const std::uint32_t b = DrawAhead::Draw(seeds[at + taken], kContestRange);
            at += taken;
            if ((held != source) & (b <= a)) {
              Take(cell, pixels + 3 * x, toMirror, n, d, source,
                   {colourB[source], colourG[source], colourR[source]});
              wrote = true;
            }
          } while (--count > 0);
        } else if (source == pc::kWanderer) {
          wrote = MoveWanderer(classes_, cell, pixels + 3 * x, toMirror, n, directions, at, favour);
        } else {
          ++counts[source];
          wrote = Spread(cell, pixels + 3 * x, toMirror, toBlocked, n, directions, seeds, at, source,
                         {colourB[source], colourG[source], colourR[source]}, steps[source]);
        }
        if (wrote) {
          // A write here may change the next pixels' neighbourhoods, and may have made the
          // next one a faction or the wanderer: their masks are taken again.
          const NeighbourMasks fresh = MasksAt(cell + 1, stride, width - x - 1);
          const int shift = pos + 1;
          left = (fresh.sources << shift) & 0xFFFFu;
          masks.interior = (fresh.interior << shift) & 0xFFFFu;
          masks.ringed = (fresh.ringed << shift) & 0xFFFFu;
        }
      }
      block += 16;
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
