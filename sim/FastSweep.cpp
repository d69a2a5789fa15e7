#include "FastSweep.h"

#include <bit>
#include <cassert>

#include "NeighbourMasks.h"

namespace kestrava {
namespace {

namespace pc = pixel_class;

constexpr int kAttemptLimit = DrawAhead::kAttemptLimit;
constexpr std::uint32_t kContestRange = 360;
constexpr std::uint32_t kCentre = DrawAhead::kCentre;

std::uint32_t Direction(std::uint32_t seed) { return DrawAhead::Draw(seed, 9); }

// Where each keypad cell lies relative to the cursor, indexed by Random(9).
struct Neighbourhood {
  std::ptrdiff_t cell[9];  // in the class map
  std::ptrdiff_t byte[9];  // in the raster
};

Neighbourhood NeighbourhoodFor(std::ptrdiff_t stride, std::ptrdiff_t rowBytes) {
  Neighbourhood n{};
  for (int d = 0; d < 9; ++d) {
    n.cell[d] = RowOffset(d) * stride + ColumnOffset(d);
    n.byte[d] = RowOffset(d) * rowBytes + 3 * ColumnOffset(d);
  }
  return n;
}

void Put(std::uint8_t* p, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

// A faction's colour as the three bytes it writes.
struct Paint {
  std::uint8_t b, g, r;
};

// What every visit reads besides the draws, fixed for one sweep: where the neighbours lie, and
// each faction's paint and steps as the switches set them. Kept in one place so that the hot
// loop passes one pointer.
struct SweepConstants {
  Neighbourhood n;
  std::ptrdiff_t toBlocked;  // class byte -> its blocked-neighbour byte
  Paint paint[pc::kCount];
  int steps[pc::kCount];  // spread steps per visit: 2 with the double move
  bool favour;
};

void Take(std::uint8_t* cell, std::uint8_t* pixel, const SweepConstants& fixed, int d,
          std::uint8_t source) {
  cell[fixed.n.cell[d]] = source;
  std::uint8_t* const target = pixel + fixed.n.byte[d];
  const Paint p = fixed.paint[source];
  Put(target, p.b, p.g, p.r);
}

// The one contest rule: the attacker takes a cell of another colour when its draw `a` is not
// below the defender's `b`; against its own colour nothing changes.
inline bool AttackerWins(std::uint8_t held, std::uint8_t source, std::uint32_t a, std::uint32_t b) {
  return (held != source) & (b <= a);
}

// Up to fifty attempts for a neighbour that is not blocked, from draw position `at` (the
// last consumed), which moves on by the draws made; -1 when none is found. `fails` has bit d
// set for each keypad cell that blocks, and for the centre.
int ChooseTarget(unsigned fails, const std::uint32_t* seeds, int& at) {
  // The first four attempts are settled without a branch on their outcome.
  const std::uint32_t* const next = seeds + at + 1;
  const std::uint32_t d0 = Direction(next[0]), d1 = Direction(next[1]);
  const std::uint32_t d2 = Direction(next[2]), d3 = Direction(next[3]);
  const unsigned failed = (fails >> d0 & 1u) | (fails >> d1 & 1u) << 1 | (fails >> d2 & 1u) << 2 |
                          (fails >> d3 & 1u) << 3;
  const int misses = std::countr_zero(~failed);
  if (misses < 4) [[likely]] {
    at += misses + 1;
    // The chosen one of the four picked out by a shift, not a branch on which it is.
    const std::uint32_t packed = d0 | d1 << 4 | d2 << 8 | d3 << 12;
    return static_cast<int>(packed >> (4 * misses) & 0xFu);
  }
  at += 4;
  for (int attempt = 4; attempt < kAttemptLimit; ++attempt) {
    const std::uint32_t d = Direction(seeds[++at]);
    if ((fails >> d & 1u) == 0) return static_cast<int>(d);
  }
  return -1;
}

unsigned FailingCells(const std::uint8_t* cell, const SweepConstants& fixed) {
  const unsigned blocked = cell[fixed.toBlocked];
  return (blocked & 0x0Fu) | (blocked & 0xF0u) << 1 | 1u << kCentre;
}

// `count` spread steps of a faction pixel in any neighbourhood; true when one took a cell.
// Out of line: the coasts and the frontier with free land are the lesser part.
[[gnu::noinline]] bool Spread(std::uint8_t* cell, std::uint8_t* pixel, const SweepConstants& fixed,
                              const std::uint32_t* seeds, int& at, std::uint8_t source, int count) {
  const unsigned fails = FailingCells(cell, fixed);
  bool took = false;
  for (; count > 0; --count) {
    const int d = ChooseTarget(fails, seeds, at);
    if (d < 0) continue;
    const std::uint8_t held = cell[fixed.n.cell[d]];
    if (!pc::IsFree(held)) {
      const std::uint32_t a = DrawAhead::Draw(seeds[at + 1], kContestRange);
      const std::uint32_t b = DrawAhead::Draw(seeds[at + 2], kContestRange);
      at += 2;
      if (!AttackerWins(held, source, a, b)) continue;
    }
    Take(cell, pixel, fixed, d, source);
    took = true;
  }
  return took;
}

// The wanderer's move: the cell it leaves takes the target's colour, or the capital's.
[[gnu::noinline]] bool MoveWanderer(ClassMap& classes, std::uint8_t* cell, std::uint8_t* pixel,
                                    const SweepConstants& fixed, const std::uint32_t* seeds,
                                    int& at) {
  const int d = ChooseTarget(FailingCells(cell, fixed), seeds, at);
  if (d < 0) return false;
  std::uint8_t* const target = pixel + fixed.n.byte[d];
  if (fixed.favour) {
    const Rgb capital = kCapital.colour;
    cell[0] = static_cast<std::uint8_t>(kCapital.number);
    Put(pixel, capital.b, capital.g, capital.r);
  } else {
    cell[0] = cell[fixed.n.cell[d]];
    Put(pixel, target[0], target[1], target[2]);
  }
  cell[fixed.n.cell[d]] = pc::kWanderer;
  Put(target, 255, 255, 255);
  classes.MarkBlocking(cell, false);
  classes.MarkBlocking(cell + fixed.n.cell[d], true);
  return true;
}

// Passes over the centre draws at the start of a spread of a pixel whose other neighbours
// are all contested; false when all fifty attempts fail.
inline bool PassCentres(const std::uint32_t* seeds, int& at) {
  for (int failures = 0; DrawAhead::IsCentre(seeds[at + 1]);) {
    ++at;
    if (++failures == kAttemptLimit) return false;
  }
  return true;
}

// `spreads` contests of pixels against their own colour, from draw position `at`: each
// takes its direction and two contest draws after any centre draws, and changes nothing.
// Returns the position after them. Walks a pointer to the next direction draw, so that a
// spread without a centre costs a load and a compare.
inline int PassOwnContests(const std::uint32_t* seeds, int at, int spreads) {
  const std::uint32_t* next = seeds + at + 1;
  for (; spreads > 0; --spreads) {
    if (DrawAhead::IsCentre(*next)) [[unlikely]] {
      int consumed = static_cast<int>(next - seeds) - 1;
      const bool found = PassCentres(seeds, consumed);
      next = seeds + consumed + 1;
      if (!found) continue;
    }
    next += 3;
  }
  return static_cast<int>(next - seeds) - 1;
}

// The masks of the kBlockPixels cells from `cells` on, of which `left` lie before the row's
// end; two looks of sixteen, so that runs and blocks are cut half as often.
NeighbourMasks BlockMasksAt(const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
  static_assert(DrawAhead::kBlockPixels == 32);
  NeighbourMasks m = MasksAt(cells, stride, left);
  if (left > 16) {
    const NeighbourMasks far = MasksAt(cells + 16, stride, left - 16);
    m.sources |= far.sources << 16;
    m.interior |= far.interior << 16;
    m.ringed |= far.ringed << 16;
  }
  return m;
}

// One generation's sweep, block by block of kBlockPixels pixels. The hot loop keeps its state in
// locals: a byte store through the raster's pointer may alias anything reachable from
// memory, and would force reloads.
Census SweepRows(Raster& map, ClassMap& classes, DrawAhead& draws, const SweepConstants& fixed,
                 RandomSource& random) {
  const int height = map.Height();
  const int width = map.Width();
  const std::ptrdiff_t stride = classes.Stride();
  const std::uint32_t* const seeds = draws.Seeds();
  std::int32_t counts[pc::kCount] = {};
  int at = 0;

  for (int y = 1; y <= height - 2; ++y) {
    std::uint8_t* const cells = classes.Cell(0, y);
    std::uint8_t* const pixels = map.Row(y);
    for (int block = 0; block < width; block += DrawAhead::kBlockPixels) {
      NeighbourMasks masks = BlockMasksAt(cells + block, stride, width - block);
      if (masks.sources == 0) continue;
      if (at >= DrawAhead::kRefillAt) at = draws.Refill(at);
      unsigned left = masks.sources;
      while (left != 0) {
        const int pos = std::countr_zero(left);
        const int x = block + pos;
        std::uint8_t* const cell = cells + x;
        const std::uint8_t source = *cell;
        const unsigned bit = 1u << pos;
        if (masks.interior & bit) {
          // A run of pixels ringed by their own faction: every spread is a contest that
          // changes nothing, so only the draws move on. Most take three draws; a branch on
          // the centre lets the next spread start before this one is settled.
          const int run = std::countr_zero(~(masks.interior >> pos));
          counts[source] += run;
          at = PassOwnContests(seeds, at, run * fixed.steps[source]);
          left &= static_cast<unsigned>(~((std::uint64_t{bit} << run) - 1));
          continue;
        }
        left &= ~bit;
        bool wrote = false;
        if (masks.ringed & bit) {
          // Every neighbour is contested: only centre draws fail, then comes the contest.
          ++counts[source];
          int count = fixed.steps[source];
          do {
            if (!PassCentres(seeds, at)) continue;
            const std::uint32_t d = Direction(seeds[at + 1]);
            const std::uint8_t held = cell[fixed.n.cell[d]];
            const std::uint32_t a = DrawAhead::Draw(seeds[at + 2], kContestRange);
            const std::uint32_t b = DrawAhead::Draw(seeds[at + 3], kContestRange);
            at += 3;
            if (AttackerWins(held, source, a, b)) {
              Take(cell, pixels + 3 * x, fixed, static_cast<int>(d), source);
              wrote = true;
            }
          } while (--count > 0);
        } else if (source == pc::kWanderer) {
          wrote = MoveWanderer(classes, cell, pixels + 3 * x, fixed, seeds, at);
        } else {
          ++counts[source];
          wrote = Spread(cell, pixels + 3 * x, fixed, seeds, at, source, fixed.steps[source]);
        }
        if (wrote) {
          // A write here may change the next pixels' neighbourhoods, and may have made the
          // next one a faction or the wanderer: their masks are taken again.
          const NeighbourMasks fresh = BlockMasksAt(cell + 1, stride, width - x - 1);
          const int shift = pos + 1;
          left = static_cast<unsigned>(std::uint64_t{fresh.sources} << shift);
          masks.interior = static_cast<unsigned>(std::uint64_t{fresh.interior} << shift);
          masks.ringed = static_cast<unsigned>(std::uint64_t{fresh.ringed} << shift);
        }
      }
    }
  }

  random.SetSeed(seeds[at]);  // the seed after the last draw consumed
  Census census{};
  for (int k = 0; k < kFactionCount; ++k) census[k] = counts[k + 1];
  return census;
}

}  // namespace

FastSweeper::FastSweeper() : draws_(std::make_unique<DrawAhead>()) {}
FastSweeper::~FastSweeper() = default;

Census FastSweeper::Sweep(Raster& map, RandomSource& random, const Switches& switches) {
  if (map.Height() <= 2 || map.Width() == 0) return Census{};

  if (!stale_ && !classes_.Fits(map)) {
    assert(!"a raster of another size was swept without RasterChanged()");
    stale_ = true;  // without the check: rebuilt rather than read out of bounds
  }
  if (stale_) {
    classes_.Build(map);
    stale_ = false;
  }
  draws_->Reset(random.Seed());

  SweepConstants fixed{};
  fixed.n = NeighbourhoodFor(classes_.Stride(), static_cast<std::ptrdiff_t>(map.RowBytes()));
  fixed.toBlocked = classes_.ToBlocked();
  fixed.favour = switches.favour;
  for (const Faction& f : kFactions) {
    fixed.paint[f.number] = {f.colour.b, f.colour.g, f.colour.r};
    fixed.steps[f.number] = switches.doubleMove[f.number - 1] ? 2 : 1;
  }

  return SweepRows(map, classes_, *draws_, fixed, random);
}

}  // namespace kestrava
