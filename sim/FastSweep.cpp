#include "FastSweep.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "DrawThread.h"
#include "NeighbourMasks.h"

namespace kestrava {
namespace {

namespace pc = pixel_class;

constexpr int kAttemptLimit = DrawAhead::kAttemptLimit;
constexpr std::uint32_t kCentre = DrawAhead::kCentre;

// Where each neighbour lies relative to the cursor, indexed by its bit in a blocked-neighbour
// byte (BlockedBit), the form in which the draws name directions (DrawAhead::Ways).
struct Neighbourhood {
  std::ptrdiff_t cell[8];  // in the class map
  std::ptrdiff_t byte[8];  // in the raster
};

Neighbourhood NeighbourhoodFor(std::ptrdiff_t stride, std::ptrdiff_t rowBytes) {
  Neighbourhood n{};
  for (int d = 0; d < 9; ++d) {
    if (d == static_cast<int>(kCentre)) continue;
    n.cell[BlockedBit(d)] = RowOffset(d) * stride + ColumnOffset(d);
    n.byte[BlockedBit(d)] = RowOffset(d) * rowBytes + 3 * ColumnOffset(d);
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

// The census without a count at each visit: the colours of the swept rows' cells, kept from sweep
// to sweep, and the colours the sweep meets, which are those at its start except where it writes
// a cell before it gets there. So only writes are counted, each by where it lands: `effects`
// holds, for the row being swept, which of the two counts a write to each neighbour moves.
struct Tally {
  static constexpr std::uint8_t kSwept = 1;  // the cell lies in a swept row
  static constexpr std::uint8_t kAhead = 2;  // and the sweep has still to meet it
  std::int32_t swept[pc::kCount];
  std::int32_t met[pc::kCount];
  std::uint8_t effects[8];

  // Row y of `height` being swept: which neighbours lie in swept rows, and which ahead.
  void AtRow(int y, int height) {
    for (int d = 0; d < 9; ++d) {
      if (d == static_cast<int>(kCentre)) continue;
      const int row = y + RowOffset(d);
      const bool ahead = RowOffset(d) == 1 || (RowOffset(d) == 0 && ColumnOffset(d) == 1);
      effects[BlockedBit(d)] =
          row >= 1 && row <= height - 2 ? kSwept | (ahead ? kAhead : 0) : std::uint8_t{0};
    }
  }
  // A cell of colour `from` written with `to`, where `effects` says.
  void Moved(std::uint8_t effect, std::uint8_t from, std::uint8_t to) {
    const int inSwept = effect & kSwept;
    const int ahead = effect >> 1;
    swept[from] -= inSwept;
    swept[to] += inSwept;
    met[from] -= ahead;
    met[to] += ahead;
  }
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
  bool singleSteps;           // no faction has the double move
  bool drawsFromAnotherCore;  // their lines are fetched ahead (PrefetchDraws)
  Tally* tally;               // where the writes are counted
};

void Take(std::uint8_t* cell, std::uint8_t* pixel, const SweepConstants& fixed, int d,
          std::uint8_t source) {
  std::uint8_t* const held = cell + fixed.n.cell[d];
  fixed.tally->Moved(fixed.tally->effects[d], *held, source);
  *held = source;
  std::uint8_t* const target = pixel + fixed.n.byte[d];
  const Paint p = fixed.paint[source];
  Put(target, p.b, p.g, p.r);
}

// The one contest rule: the attacker takes a cell of another colour when its draw `a` is not
// below the defender's `b`; against its own colour nothing changes.
inline bool AttackerWins(std::uint8_t held, std::uint8_t source, std::uint32_t a, std::uint32_t b) {
  return (held != source) & (b <= a);
}

// The contest of a spread whose direction was drawn at position `direction`: the attacker's
// draw and the defender's follow it.
inline bool WinsContest(std::uint8_t held, std::uint8_t source, const std::uint16_t* contests,
                        int direction) {
  return AttackerWins(held, source, contests[direction + 1], contests[direction + 2]);
}

// Up to fifty attempts for a neighbour that is not blocked, from draw position `at` (the
// last consumed), which moves on by the draws made. `open` has a bit for each neighbour that
// does not block (BlockedBit order). Returns the chosen neighbour's bit number, -1 when none
// is found.
int ChooseWay(unsigned open, const std::uint8_t* ways, int& at) {
  const std::uint8_t* next = ways + at + 1;
  for (int tried = 0; tried < kAttemptLimit; tried += 16, next += 16) {
    const unsigned missed = DrawAhead::Misses(next, open);
    if (missed != 0xFFFFu) [[likely]] {
      const int misses = tried + std::countr_one(missed);
      if (misses >= kAttemptLimit) break;
      at += misses + 1;
      return std::countr_zero(static_cast<unsigned>(next[misses - tried]));
    }
  }
  at += kAttemptLimit;
  return -1;
}

unsigned OpenCells(const std::uint8_t* cell, const SweepConstants& fixed) {
  return ~static_cast<unsigned>(cell[fixed.toBlocked]) & 0xFFu;
}

// What an out-of-line step gives back: the draw position after it, and whether it wrote. The
// position goes by value, not by reference: a position whose address the loop gave away would
// be kept in memory, and every step of its chain would go through a store and a load.
struct Stepped {
  int at;
  bool wrote;
};

// `count` spread steps of a faction pixel in any neighbourhood from draw position `at`.
// Out of line: the coasts and the frontier with free land are the lesser part.
[[gnu::noinline]] Stepped Spread(std::uint8_t* cell, std::uint8_t* pixel,
                                 const SweepConstants& fixed, const std::uint16_t* contests,
                                 const std::uint8_t* ways, int at, std::uint8_t source, int count) {
  const unsigned open = OpenCells(cell, fixed);
  bool took = false;
  for (; count > 0; --count) {
    const int d = ChooseWay(open, ways, at);
    if (d < 0) continue;
    const std::uint8_t held = cell[fixed.n.cell[d]];
    if (held == source) {
      at += 2;  // a contest against its own colour changes nothing, whatever it draws
      continue;
    }
    if (!pc::IsFree(held)) {
      const bool won = WinsContest(held, source, contests, at);
      at += 2;
      if (!won) continue;
    }
    Take(cell, pixel, fixed, d, source);
    took = true;
  }
  return {at, took};
}

// Eight way bytes from `ways` on in one general register, the first in the lowest byte: a shorter
// wait than a vector's load and compare. The slack after the ways covers the read.
inline std::uint64_t EightWays(const std::uint8_t* ways) {
  static_assert(DrawAhead::kWaysSlack >= 8);
  std::uint64_t eight;
  std::memcpy(&eight, ways, sizeof eight);
  return eight;
}

// One spread step from draw position `at` that lands on a contested cell: the position after
// the draw that chose it and the two contest draws, or fifty on when all fifty attempts fail (as
// after a choice at the 48th); and the neighbour chosen (its bit number), -1 for none. The
// position does not wait for the neighbour, so the next pixel's draws need not either.
struct ContestedStep {
  int after;
  int way;
};
inline ContestedStep AfterContestedStep(unsigned open, const std::uint8_t* ways, int at) {
  // The first eight attempts at once: the lowest bit set lies in the first way that meets an
  // open neighbour, and is that neighbour's bit.
  const std::uint64_t met = EightWays(ways + at + 1) & (0x0101010101010101ull * open);
  if (met != 0) [[likely]] {
    const int lowest = std::countr_zero(met);
    return {at + (lowest >> 3) + 3, lowest & 7};
  }
  const std::uint8_t* next = ways + at + 9;
  for (int tried = 8; tried < kAttemptLimit; tried += 16, next += 16) {
    const unsigned missed = DrawAhead::Misses(next, open);
    if (missed != 0xFFFFu) [[likely]] {
      const int misses = tried + std::countr_one(missed);
      if (misses >= kAttemptLimit) break;
      return {at + misses + 3, std::countr_zero(static_cast<unsigned>(next[misses - tried]))};
    }
  }
  return {at + kAttemptLimit, -1};
}

// `count` spread steps as Spread takes them, with the steps that land on the pixel's own colour
// taken here: at the coasts nearly all do, and then the contest's draws are only passed over.
// At the first step that lands elsewhere, that step and the rest go through Spread.
inline bool SpreadMostlyOwn(std::uint8_t* cell, std::uint8_t* pixel, const SweepConstants& fixed,
                            const std::uint16_t* contests, const std::uint8_t* ways, int& at,
                            std::uint8_t source, int count) {
  const unsigned open = OpenCells(cell, fixed);
  do {
    const auto [after, way] = AfterContestedStep(open, ways, at);
    // A free cell chosen takes no contest draws: Spread takes that step again.
    if (way >= 0 && cell[fixed.n.cell[way]] != source) [[unlikely]] {
      const Stepped stepped = Spread(cell, pixel, fixed, contests, ways, at, source, count);
      at = stepped.at;
      return stepped.wrote;
    }
    at = after;
  } while (--count > 0);
  return false;
}

// The wanderer's move: the cell it leaves takes the target's colour, or the capital's.
[[gnu::noinline]] Stepped MoveWanderer(ClassMap& classes, std::uint8_t* cell, std::uint8_t* pixel,
                                       const SweepConstants& fixed, const std::uint8_t* ways,
                                       int at) {
  const int d = ChooseWay(OpenCells(cell, fixed), ways, at);
  if (d < 0) return {at, false};
  std::uint8_t* const target = pixel + fixed.n.byte[d];
  // The cell left behind has been met (as the wanderer); the one moved to may lie ahead.
  const std::uint8_t found = cell[fixed.n.cell[d]];
  if (fixed.favour) {
    const Rgb capital = kCapital.colour;
    cell[0] = static_cast<std::uint8_t>(kCapital.number);
    Put(pixel, capital.b, capital.g, capital.r);
  } else {
    cell[0] = found;
    Put(pixel, target[0], target[1], target[2]);
  }
  fixed.tally->Moved(Tally::kSwept, pc::kWanderer, cell[0]);
  fixed.tally->Moved(fixed.tally->effects[d], found, pc::kWanderer);
  cell[fixed.n.cell[d]] = pc::kWanderer;
  Put(target, 255, 255, 255);
  classes.MarkBlocking(cell, false);
  classes.MarkBlocking(cell + fixed.n.cell[d], true);
  return {at, true};
}

// Passes over the centre draws at the start of a spread of a pixel whose other neighbours
// are all contested. Returns the neighbour the next draw chooses (its bit number), or -1 when
// all fifty attempts fail.
inline int PassCentres(const DrawAhead& draws, int& at) {
  // Nearly always one of the next eight ways is not the centre; the lowest bit set is the
  // first that is, and the neighbour it names.
  const std::uint64_t eight = EightWays(draws.Ways() + at + 1);
  if (eight != 0) [[likely]] {
    const int lowest = std::countr_zero(eight);
    at += lowest >> 3;
    return lowest & 7;
  }
  const int centres = std::countr_zero(~draws.CentresFrom(at + 1));
  if (centres >= kAttemptLimit) [[unlikely]] {
    at += kAttemptLimit;
    return -1;
  }
  at += centres;
  return std::countr_zero(static_cast<unsigned>(draws.Ways()[at + 1]));
}

// The spreads whose centre bits one look at the draws covers.
constexpr int kSpreadsPerWindow = DrawAhead::kCentresAhead / 3;
static_assert(DrawAhead::kCentresAhead >= kAttemptLimit);
// Bits 0, 3, ..., 54: where the direction draws of 19 spreads without a centre lie.
constexpr std::uint64_t kSpreadStarts = [] {
  std::uint64_t bits = 0;
  for (int j = 0; j < 3 * kSpreadsPerWindow; j += 3) bits |= std::uint64_t{1} << j;
  return bits;
}();

// `spreads` contests of pixels against their own colour, from draw position `at`: each
// takes its direction and two contest draws after any centre draws, and changes nothing.
// Returns the position after them. The centre bits of the next 19 spreads are looked at
// together, so that a step is taken per centre met rather than per spread.
inline int PassOwnContests(const DrawAhead& draws, int at, int spreads) {
  int next = at + 1;  // the next spread's first draw
  while (spreads > 0) {
    const int ahead = std::min(spreads, kSpreadsPerWindow);
    const std::uint64_t end = std::uint64_t{1} << (3 * ahead);
    const std::uint64_t window = draws.CentresFrom(next);
    const std::uint64_t met = window & kSpreadStarts & (end - 1);
    // Three draws a spread before the first centre met, or to the window's end; whether one
    // was met decides no branch, since in short runs it is as likely as not.
    const int clean = std::countr_zero(met | end);
    const int ifMet = met != 0 ? -1 : 0;  // all bits set when one was met
    // The centres from that one on, counted in the bits already at hand while they are known;
    // a longer run is looked up again.
    int centres = std::countr_one(window >> clean);
    if (ifMet != 0 && clean + centres >= DrawAhead::kCentresAhead) [[unlikely]]
      centres = std::countr_zero(~draws.CentresFrom(next + clean));
    spreads -= clean / 3 - ifMet;
    // Fifty centres fail the spread before its contest draws.
    next += clean + ((centres >= kAttemptLimit ? kAttemptLimit : centres + 3) & ifMet);
  }
  return next - 1;
}

// How many directions KeepDirections writes at most: as many as a window of spreads, and more.
constexpr int kDirectionsKept = 32;
static_assert(kDirectionsKept >= kSpreadsPerWindow);

#if KESTRAVA_AVX2
__attribute__((target("avx2"))) inline void KeepDirectionsAvx2(std::uint16_t* to, int next) {
  const __m256i thirds =
      _mm256_setr_epi16(0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45);
  const __m256i first = _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(next)), thirds);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16),
                   _mm_add_epi16(_mm256_castsi256_si128(first), _mm_set1_epi16(48)));
}

__attribute__((target("avx512f,avx512bw"))) inline void KeepDirectionsAvx512(std::uint16_t* to,
                                                                             int next) {
  const __m512i thirds =
      _mm512_set_epi16(93, 90, 87, 84, 81, 78, 75, 72, 69, 66, 63, 60, 57, 54, 51, 48, 45, 42, 39,
                       36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0);
  _mm512_storeu_si512(to, _mm512_add_epi16(_mm512_set1_epi16(static_cast<short>(next)), thirds));
}
#endif

// Where the spreads of a ringed run's pixels draw their directions, for its contests: from `next`
// on, one every three as long as no centre is drawn, in `to`. Writes 24 of them (kVectors 0 for
// SSE2, 1 for AVX2) or 32 (2 for AVX-512), at least a window's.
template <int kVectors>
inline void KeepDirections(std::uint16_t* to, int next) {
#if KESTRAVA_AVX2
  if constexpr (kVectors == 2) {
    KeepDirectionsAvx512(to, next);
    return;
  }
  if constexpr (kVectors == 1) {
    KeepDirectionsAvx2(to, next);
    return;
  }
#endif
#if defined(__SSE2__)
  const __m128i thirds = _mm_setr_epi16(0, 3, 6, 9, 12, 15, 18, 21);
  const __m128i first = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(next)), thirds);
  const __m128i eightOn = _mm_set1_epi16(24);  // eight spreads' draws
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_add_epi16(first, eightOn));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16),
                   _mm_add_epi16(first, _mm_add_epi16(eightOn, eightOn)));
#else
  for (int k = 0; k < kDirectionsKept; ++k) to[k] = static_cast<std::uint16_t>(next + 3 * k);
#endif
}

// Spreads of interior runs whose draws may wait to be passed over in one walk: from a position
// below kRefillAt, fifty-two draws each (fifty centres, or up to forty-nine and a contest) fit
// in the draws a block may take.
constexpr int kMostPendingSpreads = 2 * DrawAhead::kBlockPixels;
static_assert(kMostPendingSpreads * (kAttemptLimit + 2) <= DrawAhead::kMostPerBlock);

// The bits of a block's mask from bit `first` (up to kBlockCells) on.
inline std::uint64_t FromBit(std::uint64_t bits, int first) {
  static_assert(ClassMap::kBlockCells == 64);
  return first < 64 ? bits & (~std::uint64_t{0} << first) : 0;
}

// `bits` with bits `at` and `at` + 1 (up to 63) replaced by `fresh`, a look of two cells.
inline std::uint64_t WithTwoAt(std::uint64_t bits, unsigned fresh, int at) {
  return (bits & ~(std::uint64_t{3} << at)) | std::uint64_t{fresh} << at;
}

// The bits 0 to `count` - 1, for a count from 1 to 64.
inline std::uint64_t LowBits(int count) { return ~std::uint64_t{0} >> (64 - count); }

// The masks of the kBlockPixels cells from `cells` on, of which `left` lie before the row's
// end: one look of sixty-four with AVX-512, two of thirty-two with AVX2, else four of sixteen.
template <int kVectors>
inline BlockMasks BlockMasksAt(const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
  static_assert(DrawAhead::kBlockPixels == 64);
#if KESTRAVA_AVX2
  if constexpr (kVectors == 2) return MasksAt64Avx512(cells, stride, left);
  if constexpr (kVectors == 1) return MasksAt64Avx2(cells, stride, left);
#endif
  return MasksAt64(cells, stride, left);
}

// The raster is written only where a contest is won, too seldom and too scattered for the
// processor to fetch its lines ahead, and a write that waits on one holds up the stores behind
// it. So the lines of a block's columns in a raster row (`row`, `rowBytes` long), which the pixels
// of the row before it are the first to write, are asked for while the sweep is two rows above.
inline void PrefetchForWrites(const std::uint8_t* row, std::size_t rowBytes, int block) {
  // A block's 192 bytes lie on three or four lines.
  const std::size_t first = 3 * static_cast<std::size_t>(block);
  const std::size_t last = std::min(first + 3 * ClassMap::kBlockCells, rowBytes) - 1;
  __builtin_prefetch(row + first, 1, 3);
  __builtin_prefetch(row + std::min(first + 64, last), 1, 3);
  __builtin_prefetch(row + std::min(first + 128, last), 1, 3);
  __builtin_prefetch(row + last, 1, 3);
}

// Draws made on another core come into this one's caches only as they are read, each line a
// wait. So they are asked for a few blocks ahead of their use (a block takes about fifty
// draws): a line of ways and the two lines of contest draws that go with it.
inline void PrefetchDraws(const std::uint16_t* contests, const std::uint8_t* ways, int at) {
  constexpr int kAhead = 512;
  const int ahead = std::min(at + kAhead, DrawAhead::kCapacity - 64);
  __builtin_prefetch(ways + ahead);
  __builtin_prefetch(contests + ahead);
  __builtin_prefetch(contests + ahead + 32);
}

// One generation's sweep, block by block of kBlockPixels pixels. The hot loop keeps its state in
// locals: a byte store through the raster's pointer may alias anything reachable from
// memory, and would force reloads.
template <int kVectors, bool kSingleSteps>
[[gnu::always_inline]] inline void SweepRowsWith(Raster& map, ClassMap& classes, DrawSource& source,
                                                 const SweepConstants& fixed,
                                                 RandomSource& random) {
  const int height = map.Height();
  const int width = map.Width();
  const std::ptrdiff_t stride = classes.Stride();
  // Without the double move every pixel takes one step, known here rather than looked up.
  const auto steps = [&](std::uint8_t source) { return kSingleSteps ? 1 : fixed.steps[source]; };
  // The draw position is handed to the source through a copy, for the reason Stepped gives.
  int startAt;
  const DrawAhead* draws = &source.Start(random.Seed(), startAt);
  int at = startAt;
  const std::uint16_t* contests = draws->Contests();
  const std::uint8_t* ways = draws->Ways();
  // The draws of an interior run that reached its block's end are passed over only when the
  // next block has been looked at: where that block begins inside the same land, both runs are
  // passed over in one walk. A third of the runs on the world map end at a block's edge. The
  // next block the sweep visits is always the one after: it holds the interior pixel's right
  // neighbour, a faction pixel.
  int pendingSpreads = 0;
  const auto refillIfDue = [&] {
    if (at >= DrawAhead::kRefillAt) {
      int nextAt = at;
      draws = &source.Next(nextAt);
      at = nextAt;
      contests = draws->Contests();
      ways = draws->Ways();
    }
  };

  for (int y = 1; y <= height - 2; ++y) {
    fixed.tally->AtRow(y, height);
    std::uint8_t* const cells = classes.Cell(0, y);
    std::uint8_t* const pixels = map.Row(y);
    const std::uint8_t* const writtenLater = y + 2 < height ? map.Row(y + 2) : nullptr;
    // Only blocks with a cell that is not sea or mountain can hold a pixel that spreads.
    const std::uint64_t* const open = classes.OpenBlocks(y);
    // The next block's masks are taken while this block's pixels are visited, so that their
    // loads need not be waited for. Only a write by one of this block's last two pixels can
    // change them, and then only for that block's first two pixels: `nextSeen` says so.
    BlockMasks next{};
    int nextBlock = -1;
    bool nextSeen = false;
    for (int word = 0; word < classes.BlockWords(); ++word) {
      for (std::uint64_t blocks = open[word]; blocks != 0; blocks &= blocks - 1) {
        const int block = (64 * word + std::countr_zero(blocks)) * ClassMap::kBlockCells;
        BlockMasks masks;
        if (block == nextBlock) {
          masks = next;
          if (nextSeen) {
            const NeighbourMasks fresh = MasksAt(cells + block, stride, std::min(2, width - block));
            masks.sources = WithTwoAt(masks.sources, fresh.sources, 0);
            masks.interior = WithTwoAt(masks.interior, fresh.interior, 0);
            masks.ringed = WithTwoAt(masks.ringed, fresh.ringed, 0);
            nextSeen = false;
          }
        } else {
          masks = BlockMasksAt<kVectors>(cells + block, stride, width - block);
        }
        std::uint64_t rest = blocks & (blocks - 1);
        int restWord = word;
        while (rest == 0 && ++restWord < classes.BlockWords()) rest = open[restWord];
        nextBlock =
            rest != 0 ? (64 * restWord + std::countr_zero(rest)) * ClassMap::kBlockCells : -1;
        if (nextBlock >= 0)
          next = BlockMasksAt<kVectors>(cells + nextBlock, stride, width - nextBlock);
        if (masks.sources == 0) continue;
        std::uint64_t left = masks.sources;
        if (pendingSpreads != 0) {
          if ((masks.interior & 1u) != 0) {
            // The pixel before this one is interior, so this one is of the same faction.
            const int run = std::countr_one(masks.interior);
            const std::uint8_t joined = cells[block];
            const int spreads = run * steps(joined);
            if (pendingSpreads + spreads <= kMostPendingSpreads) {
              pendingSpreads += spreads;
              left = FromBit(left, run);
              if (run == ClassMap::kBlockCells && block + ClassMap::kBlockCells < width) continue;
            }
          }
          refillIfDue();
          at = PassOwnContests(*draws, at, pendingSpreads);
          pendingSpreads = 0;
        }
        refillIfDue();
        if (writtenLater != nullptr) PrefetchForWrites(writtenLater, map.RowBytes(), block);
        if (fixed.drawsFromAnotherCore) PrefetchDraws(contests, ways, at);
        // Every cell a pixel writes lies next to it, so of the pixels still to come only the
        // next two can see it (and the next may have become a faction or the wanderer): their
        // masks are taken again.
        const auto maskAfterWrite = [&](int writer) {
          const int shift = writer + 1;
          // The next block's first two pixels may see the write too.
          if (shift + 2 > ClassMap::kBlockCells && block + ClassMap::kBlockCells == nextBlock)
            nextSeen = true;
          if (shift == ClassMap::kBlockCells) return;
          const int x = block + writer;
          const NeighbourMasks fresh = MasksAt(cells + x + 1, stride, std::min(2, width - x - 1));
          left = WithTwoAt(left, fresh.sources, shift);
          masks.interior = WithTwoAt(masks.interior, fresh.interior, shift);
          masks.ringed = WithTwoAt(masks.ringed, fresh.ringed, shift);
        };
        while (left != 0) {
          const int pos = std::countr_zero(left);
          const int x = block + pos;
          std::uint8_t* const cell = cells + x;
          const std::uint8_t source = *cell;
          const std::uint64_t bit = std::uint64_t{1} << pos;
          if (kSingleSteps && (masks.ringed & bit) != 0) {
            const int run = std::countr_one(masks.ringed >> pos);
            const std::uint64_t inRun = LowBits(run);
            const std::uint64_t contested = ((masks.ringed & ~masks.interior) >> pos) & inRun;
            if (contested != 0) {
              // Pixels whose neighbours are all contested, some by another colour. Their
              // spreads take the same draws whatever the colours, so the run is walked as an
              // interior one, keeping where each spread's direction was drawn; the contests are
              // looked at after the walk, in the run's order.
              std::uint16_t directions[DrawAhead::kBlockPixels + kDirectionsKept];
              constexpr std::uint16_t kNoContest = 0xFFFF;  // fifty centres drawn
              static_assert(DrawAhead::kCapacity < kNoContest);
              int next = at + 1;  // the first draw of spread j
              int j = 0;
              while (j < run) {
                const int ahead = std::min(run - j, kSpreadsPerWindow);
                const std::uint64_t past = std::uint64_t{1} << (3 * ahead);
                const std::uint64_t window = draws->CentresFrom(next);
                const std::uint64_t met = window & kSpreadStarts & (past - 1);
                const int clean = std::countr_zero(met | past);
                KeepDirections<kVectors>(directions + j, next);
                j += clean / 3;
                // The spread that met a centre goes on from its direction draw, the next
                // window's first. PassOwnContests takes that spread in the same step; sharing
                // its loop, with the direction kept aside, measured 3 % slower.
                const int ifMet = met != 0 ? -1 : 0;
                int centres = std::countr_one(window >> clean);
                if (ifMet != 0 && clean + centres >= DrawAhead::kCentresAhead) [[unlikely]]
                  centres = std::countr_zero(~draws->CentresFrom(next + clean));
                if (ifMet != 0 && centres >= kAttemptLimit) [[unlikely]] {
                  directions[j] = kNoContest;
                  next += clean + kAttemptLimit;
                  ++j;
                  continue;
                }
                next += clean + (centres & ifMet);
              }
              at = next - 1;
              // Whether the spread of the run's pixel i takes a cell, the colours as they stand.
              const auto takes = [&](int i) {
                const int q = directions[i];
                if (q == kNoContest) [[unlikely]]
                  return false;
                const std::uint8_t* const c = cell + i;
                const int d = std::countr_zero(static_cast<unsigned>(ways[q]));
                return WinsContest(c[fixed.n.cell[d]], *c, contests, q);
              };
              // The pixels ringed by another colour first, with no branch on their outcome,
              // which is as good as random; then the winners in order, each write followed by
              // a new look at the two pixels after it, the only ones of the run it can reach.
              std::uint64_t won = 0;
              for (std::uint64_t check = contested; check != 0; check &= check - 1) {
                const int i = std::countr_zero(check);
                won |= std::uint64_t{takes(i)} << i;
              }
              while (won != 0) {
                const int i = std::countr_zero(won);
                won &= won - 1;
                const int d = std::countr_zero(static_cast<unsigned>(ways[directions[i]]));
                Take(cell + i, pixels + 3 * (x + i), fixed, d, cell[i]);
                for (int k = i + 1; k <= i + 2 && k < run; ++k)
                  won = (won & ~(std::uint64_t{1} << k)) | std::uint64_t{takes(k)} << k;
                if (i + 2 >= run) maskAfterWrite(pos + i);  // beyond the run
              }
              left = FromBit(left, pos + run);
              continue;
            }
          }
          // With single steps a ringed pixel that gets here is interior (its run held no pixel
          // ringed by another colour) and no other pixel is, so the test the pixel has passed
          // already decides it: 3 % faster than a test of its own.
          if ((kSingleSteps ? masks.ringed : masks.interior) & bit) {
            // A run of pixels ringed by their own faction: every spread is a contest that
            // changes nothing, so only the draws move on.
            const int run = std::countr_one(masks.interior >> pos);
            const int spreads = run * steps(source);
            left = FromBit(left, pos + run);
            if (pos + run == ClassMap::kBlockCells && block + ClassMap::kBlockCells < width) {
              pendingSpreads = spreads;
              continue;  // the block's last pixels
            }
            at = PassOwnContests(*draws, at, spreads);
            continue;
          }
          left &= ~bit;
          bool wrote = false;
          if (masks.ringed & bit) {
            // Every neighbour is contested: only centre draws fail, then comes the contest.
            int count = steps(source);
            do {
              const int d = PassCentres(*draws, at);
              if (d < 0) continue;
              const bool won = WinsContest(cell[fixed.n.cell[d]], source, contests, at + 1);
              at += 3;
              if (won) {
                Take(cell, pixels + 3 * x, fixed, d, source);
                wrote = true;
              }
            } while (--count > 0);
          } else if (source == pc::kWanderer) {
            const Stepped moved = MoveWanderer(classes, cell, pixels + 3 * x, fixed, ways, at);
            at = moved.at;
            wrote = moved.wrote;
          } else {
            wrote = SpreadMostlyOwn(cell, pixels + 3 * x, fixed, contests, ways, at, source,
                                    steps(source));
          }
          if (wrote) maskAfterWrite(pos);
        }
      }
    }
  }

  assert(pendingSpreads == 0);        // a row's last block never leaves a run pending
  random.SetSeed(draws->SeedAt(at));  // the seed after the last draw consumed
  source.Pause(at);
}

// Each form twice over: without the double move, the usual case, the loop is smaller and knows
// that every pixel takes one step (3 % faster than asking).
template <int kVectors>
[[gnu::always_inline]] inline void SweepRowsFor(Raster& map, ClassMap& classes, DrawSource& source,
                                                const SweepConstants& fixed, RandomSource& random) {
  if (fixed.singleSteps)
    SweepRowsWith<kVectors, true>(map, classes, source, fixed, random);
  else
    SweepRowsWith<kVectors, false>(map, classes, source, fixed, random);
}

// Flattened: every call in the loop that is not marked noinline is taken into it. Left to
// itself the compiler kept a block's masks as a call whose results went through memory.
[[gnu::flatten]] void SweepRows(Raster& map, ClassMap& classes, DrawSource& source,
                                const SweepConstants& fixed, RandomSource& random) {
  SweepRowsFor<0>(map, classes, source, fixed, random);
}

#if KESTRAVA_AVX2
// The same sweep built for AVX2, so that a block's masks are two looks of thirty-two cells, and
// for BMI1 and BMI2, which processors with AVX2 have beside it (both are checked): shifts by a
// register that leave the flags alone, a count of trailing zeros defined at zero.
__attribute__((target("avx2,bmi,bmi2"), flatten)) void SweepRowsAvx2(Raster& map, ClassMap& classes,
                                                                     DrawSource& source,
                                                                     const SweepConstants& fixed,
                                                                     RandomSource& random) {
  SweepRowsFor<1>(map, classes, source, fixed, random);
}

// And with AVX-512 beside them: a block's masks in one look, and GCC uses it all through the
// loop.
__attribute__((target("avx2,bmi,bmi2,avx512f,avx512bw,avx512vl"), flatten)) void SweepRowsAvx512(
    Raster& map, ClassMap& classes, DrawSource& source, const SweepConstants& fixed,
    RandomSource& random) {
  SweepRowsFor<2>(map, classes, source, fixed, random);
}

#endif

}  // namespace

FastSweeper::FastSweeper(DrawAhead::Vectors vectors, DrawsMadeOn drawsOn)
    : vectors_(vectors), drawsOn_(drawsOn) {
  if (drawsOn == DrawsMadeOn::OwnThread)
    draws_ = std::make_unique<DrawThread>(vectors);
  else
    draws_ = std::make_unique<DrawsHere>(vectors);
}
FastSweeper::~FastSweeper() = default;

Census FastSweeper::Sweep(Raster& map, RandomSource& random, const Switches& switches) {
  if (map.Height() <= 2 || map.Width() == 0) return Census{};

  if (!stale_ && !classes_.Fits(map)) {
    assert(!"a raster of another size was swept without RasterChanged()");
    stale_ = true;  // without the check: rebuilt rather than read out of bounds
  }
  if (stale_) {
    classes_.Build(map);
    swept_ = classes_.SweptCounts();
    stale_ = false;
  }
  SweepConstants fixed{};
  fixed.n = NeighbourhoodFor(classes_.Stride(), static_cast<std::ptrdiff_t>(map.RowBytes()));
  fixed.toBlocked = classes_.ToBlocked();
  fixed.favour = switches.favour;
  fixed.singleSteps = true;
  fixed.drawsFromAnotherCore = drawsOn_ == DrawsMadeOn::OwnThread;
  Tally tally;
  std::copy(swept_.begin(), swept_.end(), tally.swept);
  std::copy(swept_.begin(), swept_.end(), tally.met);
  fixed.tally = &tally;
  for (const Faction& f : kFactions) {
    fixed.paint[f.number] = {f.colour.b, f.colour.g, f.colour.r};
    fixed.steps[f.number] = switches.doubleMove[f.number - 1] ? 2 : 1;
    if (fixed.steps[f.number] != 1) fixed.singleSteps = false;
  }

#if KESTRAVA_AVX2
  const bool avx2 = vectors_ != DrawAhead::Vectors::Baseline && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  if (avx2 && vectors_ == DrawAhead::Vectors::Widest && __builtin_cpu_supports("avx512f") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
    SweepRowsAvx512(map, classes_, *draws_, fixed, random);
  else if (avx2)
    SweepRowsAvx2(map, classes_, *draws_, fixed, random);
  else
#endif
    SweepRows(map, classes_, *draws_, fixed, random);
  std::copy(std::begin(tally.swept), std::end(tally.swept), swept_.begin());
  Census census{};
  for (int k = 0; k < kFactionCount; ++k) census[k] = tally.met[k + 1];
  return census;
}

}  // namespace kestrava
