// The fast sweep. It gives the raster, census and generator state that the plain sweep
// (PlainSweep.cpp) gives, by the same rules (Rules.h), without comparing a colour in its loop.
//
// WHAT IT KEEPS, for a W x H raster (the world map: 640 x 512)
// - The raster itself: 3 bytes a pixel, blue green red, rows unpadded (W * H * 3 = 983,040 B).
// - The class map (ClassMap): a byte a pixel saying what the rules need of it (pixel_class:
//   faction 1-20, skip, wanderer, sea, mountain, outside, free land), with a frame of `outside`
//   around it, so a neighbour is one fixed offset away and the edges need no test:
//   (W + 2) * (H + 2) + 64 bytes (330,052 B). In the same array, ToBlocked() bytes on, the
//   blocked bytes: for each pixel a byte whose NeighbourBit d says that neighbour blocks (sea,
//   mountain, outside, the wanderer), the same size again.
// - Open blocks (ClassMap::OpenBlocks): a bit per 64 cells of a row, set when the block holds a
//   cell that is not sea, mountain or outside; only those blocks can hold a pixel that spreads.
//   H * ceil(W / 64 / 64) words (4 KiB).
// - The swept counts: cells of each class in rows 1 to H - 2 (28 counts), from which the census
//   comes (Tally below).
// - The draws (DrawAhead, 32,768 positions, 102 KiB): the generator's seeds computed ahead in
//   lanes, position p for the seed p draws after the last one consumed. For each position its
//   contest draw Random(360) (2 B), its way, the direction Random(9) as the bit of the neighbour
//   it names, 0 for the centre (1 B), and a centre bit (1 bit); of the seeds themselves only the
//   first of each word of 64 positions (4 B a word). Made on the sweep's thread (DrawsHere) or on
//   one beside it (DrawThread, eight such buffers).
// - For one block of 64 pixels, in registers: three masks (NeighbourMasks.h), bit i for pixel i:
//   sources (factions and the wanderer), interior (all eight neighbours of its own faction),
//   ringed (all eight contested, none blocked or free).
//
// WHO KEEPS THEM IN STEP
// - Every write of the sweep writes the raster and the class byte together (Take, MoveWanderer);
//   the counts move with it (Tally::Moved). Only the wanderer changes what blocks, and its move
//   marks its old and new cells in their neighbours' blocked bytes (ClassMap::MarkBlocking).
// - Open blocks and the frame never change: a spread never lands on a cell that blocks.
// - Anything else that changes the raster calls Sweeper::RasterChanged(), and the next sweep
//   builds the class map, blocked bytes, open blocks and counts again from the raster.
// - The draw position `at` is the last draw consumed; at the end the generator is given the seed
//   there (DrawAhead::SeedAt), and a sweep that starts from that seed goes on in the same buffer.
//
// THE INVARIANT THE MASKS RELY ON
// A pixel writes only its neighbours (and the wanderer the cell it leaves), and a pixel's masks
// read only its 3 x 3 cells. So a write by pixel x of the row changes the masks of no pixel of
// the row still to come but x + 1 and x + 2: those two are looked at again (MaskAfterWrite), in
// the next block when x is one of a block's last two. Rows below are looked at when reached.
//
// DRAWS EACH KIND OF STEP CONSUMES
// A spread's attempts each take one draw; the k-th attempt, the first to find a neighbour that
// does not block, ends the search; a contested target (a faction, skip or inert cell) then takes
// two contest draws, even one of the pixel's own colour; free land and the wanderer's move take
// none. With the double move a faction pixel spreads twice in a row.
//   step                                  where                         draws
//   free land taken                       Spread                        k
//   contested cell, own or another colour Spread, SpreadMostlyOwn       k + 2
//   no neighbour in fifty attempts        Spread, ChooseWay             50
//   the wanderer's move                   MoveWanderer                  k, or 50
//   ringed pixel, c centres drawn first   StepRingedPixel, PassCentres  c + 3, or 50 for c >= 50
//   interior run, each spread             PassOwnContests               the same
//   ringed run, each spread               KeepRunDirections             the same
// A ringed or interior pixel fails only on the centre, so its k is c + 1 and its target is
// contested; an interior one contests its own colour and changes nothing. So those walks move the
// position without looking at the ways at all, only at the centre bits: kCleanSpreadDraws (3) a
// spread, plus one for each centre. AfterContestedStep is the k + 2 of a step whose target turns
// out to be of the pixel's own colour, computed before the target is known. A block takes at most
// DrawAhead::kMostPerBlock draws, so the buffer is refilled only between blocks (kRefillAt).
//
// WHERE THE TIME GOES
// Measured on the world map's steady state in the AVX2 form, on an AMD EPYC VM without AVX-512
// (bench/results/2026-12-18-sweep-split.md has the commands and the machine): a generation takes
// 440 µs (up to 600 as the shared machine's load rose) and 2.98 M instructions. By walk, the
// share of 300 samples of the program counter, which land where the processor waits, and of the
// instructions counted by callgrind:
//   walk                                                          time   instructions
//   single pixels at coasts and frontiers (StepPixel, Spread)     21 %   10 %
//     of it AfterContestedStep 11 %, the out-of-line Spread 6 %
//   the pixel and block loops (VisitPixels, SweepBlock, SweepRow) 15 %   20 %
//   block masks (TakeMasks)                                       15 %   14 %
//   interior runs (WalkInteriorRun, PassPendingRuns: nearly all   14 %   15 %
//     of it PassOwnContests)
//   ringed runs' contests (TakeRingedContests)                    14 %   12 %
//   ringed runs' directions (KeepRunDirections)                    8 %    6 %
//   the draws made ahead and their refills (DrawAhead)             9 %   21 %
//   the re-look after a write (MaskAfterWrite)                     4 %    2 %
// Callgrind counts the refill's copy a byte at a time, hence the draws' instructions. Of the
// branch mispredictions callgrind's model of a predictor finds, the pixel loop's own tests of
// which kind of pixel comes next take 37 %, and the interior walks 27 %.
//
// HOW TO CHECK A CHANGE
// - tests/sweep (kestrava_sweep_tests): this sweep against the plain one on maps of every kind,
//   raster, census of every generation and generator state, in each vector form and with the
//   draws on their own thread; tests/sim checks the masks and the draws against their plain forms.
//   The asan and tsan presets run them too.
// - bench/sim/compare-revisions.sh OLD: this tree's sweep against a revision's, generations timed
//   in turn in one process, so that the machine's load hits both alike; it fails if the worlds
//   part. A change to the hot loop should stay within a hundredth of the old (geometric mean
//   below 1.01); pin it with taskset and run it more than once on a shared machine.
// - kestrava_sweep_count under callgrind (bench/sim/SweepCount.cpp) for instruction counts, which
//   a loaded machine does not move; bench/sim/pair-runs.sh for whole runs of kestrava-sim.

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

// Where each neighbour lies relative to the cursor, indexed by its NeighbourBit, the form in
// which the draws name directions (DrawAhead::Ways).
struct Neighbourhood {
  std::ptrdiff_t cell[kNeighbours];  // in the class map
  std::ptrdiff_t byte[kNeighbours];  // in the raster
};

Neighbourhood NeighbourhoodFor(std::ptrdiff_t stride, std::ptrdiff_t rowBytes) {
  Neighbourhood n{};
  for (int d = 0; d < kDirections; ++d) {
    if (d == kCentre) continue;
    n.cell[NeighbourBit(d)] = RowOffset(d) * stride + ColumnOffset(d);
    n.byte[NeighbourBit(d)] = RowOffset(d) * rowBytes + 3 * ColumnOffset(d);
  }
  return n;
}

void Put(std::uint8_t* p, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

// A colour as the three bytes a write puts in the raster, in their order.
struct Paint {
  std::uint8_t b, g, r;
};

constexpr Paint PaintOf(Rgb c) { return {c.b, c.g, c.r}; }

void Put(std::uint8_t* p, Paint paint) { Put(p, paint.b, paint.g, paint.r); }

// The census without a count at each visit: the colours of the swept rows' cells, kept from sweep
// to sweep, and the colours the sweep meets, which are those at its start except where it writes
// a cell before it gets there. So only writes are counted, each by where it lands: `effects`
// holds, for the row being swept, which of the two counts a write to each neighbour moves.
struct Tally {
  static constexpr std::uint8_t kSwept = 1;  // the cell lies in a swept row
  static constexpr std::uint8_t kAhead = 2;  // and the sweep has still to meet it
  std::int32_t swept[pc::kCount];
  std::int32_t met[pc::kCount];
  std::uint8_t effects[kNeighbours];

  // Row y of `height` being swept: which neighbours lie in swept rows, and which ahead.
  void AtRow(int y, int height) {
    for (int d = 0; d < kDirections; ++d) {
      if (d == kCentre) continue;
      const int row = y + RowOffset(d);
      const bool ahead = RowOffset(d) == 1 || (RowOffset(d) == 0 && ColumnOffset(d) == 1);
      effects[NeighbourBit(d)] =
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
  Put(pixel + fixed.n.byte[d], fixed.paint[source]);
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
// does not block (NeighbourBit order). Returns the chosen neighbour's bit number, -1 when none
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

// The draws of a spread whose first attempt finds a contested target: its direction and the two
// sides' draws. Walks over spreads that draw no centre step by it.
constexpr int kCleanSpreadDraws = 1 + kContestDraws;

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
      at += kContestDraws;  // a contest against its own colour changes nothing, whatever it draws
      continue;
    }
    if (!pc::IsFree(held)) {
      const bool won = WinsContest(held, source, contests, at);
      at += kContestDraws;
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
    return {at + (lowest >> 3) + kCleanSpreadDraws, lowest & 7};
  }
  const std::uint8_t* next = ways + at + 9;
  for (int tried = 8; tried < kAttemptLimit; tried += 16, next += 16) {
    const unsigned missed = DrawAhead::Misses(next, open);
    if (missed != 0xFFFFu) [[likely]] {
      const int misses = tried + std::countr_one(missed);
      if (misses >= kAttemptLimit) break;
      return {at + misses + kCleanSpreadDraws,
              std::countr_zero(static_cast<unsigned>(next[misses - tried]))};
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
    cell[0] = static_cast<std::uint8_t>(kCapital.number);
    Put(pixel, PaintOf(kCapital.colour));
  } else {
    cell[0] = found;
    Put(pixel, target[0], target[1], target[2]);
  }
  fixed.tally->Moved(Tally::kSwept, pc::kWanderer, cell[0]);
  fixed.tally->Moved(fixed.tally->effects[d], found, pc::kWanderer);
  cell[fixed.n.cell[d]] = pc::kWanderer;
  Put(target, PaintOf(kWanderer));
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
constexpr int kSpreadsPerWindow = DrawAhead::kCentresAhead / kCleanSpreadDraws;
static_assert(DrawAhead::kCentresAhead >= kAttemptLimit);
// Bits 0, 3, ..., 54: where the direction draws of 19 spreads without a centre lie.
constexpr std::uint64_t kSpreadStarts = [] {
  std::uint64_t bits = 0;
  for (int j = 0; j < kCleanSpreadDraws * kSpreadsPerWindow; j += kCleanSpreadDraws)
    bits |= std::uint64_t{1} << j;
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
    const std::uint64_t end = std::uint64_t{1} << (kCleanSpreadDraws * ahead);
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
    spreads -= clean / kCleanSpreadDraws - ifMet;
    // Fifty centres fail the spread before its contest draws.
    next +=
        clean + ((centres >= kAttemptLimit ? kAttemptLimit : centres + kCleanSpreadDraws) & ifMet);
  }
  return next - 1;
}

// How many directions KeepDirections writes at most: as many as a window of spreads, and more.
constexpr int kDirectionsKept = 32;
static_assert(kDirectionsKept >= kSpreadsPerWindow);

// The vector forms below write their steps out.
static_assert(kCleanSpreadDraws == 3);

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
  for (int k = 0; k < kDirectionsKept; ++k)
    to[k] = static_cast<std::uint16_t>(next + kCleanSpreadDraws * k);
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

// Every walk of one generation's sweep, a row at a time and in each row a block of
// kBlockPixels pixels at a time. Each member function is one walk, always taken into the sweep
// function, where the object lives: its state stays in registers. A byte store through the
// raster's pointer may alias anything reachable from memory and would force reloads, but not a
// local whose address is never given away, so no member's address leaves these functions (the
// draw position goes to the out-of-line steps by value, for the reason Stepped gives).
template <int kVectors, bool kSingleSteps>
class BlockSweep {
 public:
  [[gnu::always_inline]] BlockSweep(Raster& map, ClassMap& classes, DrawSource& drawSource,
                                    const SweepConstants& fixed, std::uint32_t seed)
      : map_(map),
        classes_(classes),
        drawSource_(drawSource),
        fixed_(fixed),
        width_(map.Width()),
        stride_(classes.Stride()) {
    int startAt;
    draws_ = &drawSource.Start(seed, startAt);
    at_ = startAt;
    contests_ = draws_->Contests();
    ways_ = draws_->Ways();
  }

  // Rows 1 to height - 2, then the seed after the last draw consumed.
  [[gnu::always_inline]] std::uint32_t SweepRows() {
    const int height = map_.Height();
    for (int y = 1; y <= height - 2; ++y) SweepRow(y, height);
    assert(pendingSpreads_ == 0);  // a row's last block never leaves a run pending
    drawSource_.Pause(at_);
    return draws_->SeedAt(at_);
  }

 private:
  // Without the double move every pixel takes one step, known here rather than looked up.
  [[gnu::always_inline]] int Steps(std::uint8_t source) const {
    return kSingleSteps ? 1 : fixed_.steps[source];
  }

  [[gnu::always_inline]] void RefillIfDue() {
    if (at_ >= DrawAhead::kRefillAt) {
      int nextAt = at_;
      draws_ = &drawSource_.Next(nextAt);
      at_ = nextAt;
      contests_ = draws_->Contests();
      ways_ = draws_->Ways();
    }
  }

  // The open blocks of row y: only blocks with a cell that is not sea or mountain can hold a
  // pixel that spreads.
  [[gnu::always_inline]] void SweepRow(int y, int height) {
    fixed_.tally->AtRow(y, height);
    cells_ = classes_.Cell(0, y);
    pixels_ = map_.Row(y);
    writtenLater_ = y + 2 < height ? map_.Row(y + 2) : nullptr;
    open_ = classes_.OpenBlocks(y);
    nextBlock_ = -1;
    nextSeen_ = false;
    for (int word = 0; word < classes_.BlockWords(); ++word) {
      for (std::uint64_t blocks = open_[word]; blocks != 0; blocks &= blocks - 1)
        SweepBlock(word, blocks);
    }
  }

  // The block of the lowest bit of `blocks`, bits of word `word` of the row's open blocks.
  [[gnu::always_inline]] void SweepBlock(int word, std::uint64_t blocks) {
    block_ = (64 * word + std::countr_zero(blocks)) * ClassMap::kBlockCells;
    TakeMasks(word, blocks);
    if (masks_.sources == 0) return;
    toVisit_ = masks_.sources;
    if (pendingSpreads_ != 0 && !PassPendingRuns()) return;
    RefillIfDue();
    if (writtenLater_ != nullptr) PrefetchForWrites(writtenLater_, map_.RowBytes(), block_);
    if (fixed_.drawsFromAnotherCore) PrefetchDraws(contests_, ways_, at_);
    VisitPixels();
  }

  // This block's masks, and the next open block's. The next block's are taken while this block's
  // pixels are visited, so that their loads need not be waited for. Only a write by one of this
  // block's last two pixels can change them, and then only for that block's first two pixels:
  // `nextSeen_` says so, and they are taken again here.
  [[gnu::always_inline]] void TakeMasks(int word, std::uint64_t blocks) {
    if (block_ == nextBlock_) {
      masks_ = nextMasks_;
      if (nextSeen_) {
        const NeighbourMasks fresh =
            MasksAt(cells_ + block_, stride_, std::min(2, width_ - block_));
        masks_.sources = WithTwoAt(masks_.sources, fresh.sources, 0);
        masks_.interior = WithTwoAt(masks_.interior, fresh.interior, 0);
        masks_.ringed = WithTwoAt(masks_.ringed, fresh.ringed, 0);
        nextSeen_ = false;
      }
    } else {
      masks_ = BlockMasksAt<kVectors>(cells_ + block_, stride_, width_ - block_);
    }
    std::uint64_t rest = blocks & (blocks - 1);
    int restWord = word;
    while (rest == 0 && ++restWord < classes_.BlockWords()) rest = open_[restWord];
    nextBlock_ = rest != 0 ? (64 * restWord + std::countr_zero(rest)) * ClassMap::kBlockCells : -1;
    if (nextBlock_ >= 0)
      nextMasks_ = BlockMasksAt<kVectors>(cells_ + nextBlock_, stride_, width_ - nextBlock_);
  }

  // The draws of an interior run that reached the last block's end are passed over only now:
  // where this block begins inside the same land, both runs are passed over in one walk. A third
  // of the runs on the world map end at a block's edge. The block after it is always the one the
  // sweep visits next: it holds the interior pixel's right neighbour, a faction pixel. Returns
  // whether any of this block's pixels are left to visit; none are when the run goes on through
  // the whole block and on into the next.
  [[gnu::always_inline]] bool PassPendingRuns() {
    if ((masks_.interior & 1u) != 0) {
      // The pixel before this one is interior, so this one is of the same faction.
      const int run = std::countr_one(masks_.interior);
      const int spreads = run * Steps(cells_[block_]);
      if (pendingSpreads_ + spreads <= kMostPendingSpreads) {
        pendingSpreads_ += spreads;
        toVisit_ = FromBit(toVisit_, run);
        if (run == ClassMap::kBlockCells && block_ + ClassMap::kBlockCells < width_) return false;
      }
    }
    RefillIfDue();
    at_ = PassOwnContests(*draws_, at_, pendingSpreads_);
    pendingSpreads_ = 0;
    return true;
  }

  // The block's pixels that spread, in order: a run of pixels ringed by other colours, a run of
  // interior pixels, or one pixel at a time.
  [[gnu::always_inline]] void VisitPixels() {
    while (toVisit_ != 0) {
      const int pos = std::countr_zero(toVisit_);
      const int x = block_ + pos;
      std::uint8_t* const cell = cells_ + x;
      const std::uint8_t source = *cell;
      const std::uint64_t bit = std::uint64_t{1} << pos;
      if (kSingleSteps && (masks_.ringed & bit) != 0) {
        const int run = std::countr_one(masks_.ringed >> pos);
        const std::uint64_t contested = ((masks_.ringed & ~masks_.interior) >> pos) & LowBits(run);
        if (contested != 0) {
          WalkRingedRun(pos, run, contested);
          continue;
        }
      }
      // With single steps a ringed pixel that gets here is interior (its run held no pixel
      // ringed by another colour) and no other pixel is, so the test the pixel has passed
      // already decides it: 3 % faster than a test of its own.
      if ((kSingleSteps ? masks_.ringed : masks_.interior) & bit) {
        WalkInteriorRun(pos, source);
        continue;
      }
      toVisit_ &= ~bit;
      if (StepPixel(pos, cell, pixels_ + 3 * x, source)) MaskAfterWrite(pos);
    }
  }

  // A run of pixels ringed by their own faction from block pixel `pos`: every spread is a
  // contest that changes nothing, so only the draws move on. A run that reaches the block's
  // last pixel waits for the next block (PassPendingRuns).
  [[gnu::always_inline]] void WalkInteriorRun(int pos, std::uint8_t source) {
    const int run = std::countr_one(masks_.interior >> pos);
    const int spreads = run * Steps(source);
    toVisit_ = FromBit(toVisit_, pos + run);
    if (pos + run == ClassMap::kBlockCells && block_ + ClassMap::kBlockCells < width_) {
      pendingSpreads_ = spreads;
      return;
    }
    at_ = PassOwnContests(*draws_, at_, spreads);
  }

  // A run of `run` pixels from block pixel `pos` whose neighbours are all contested, some of
  // them (`contested`, bits from the run's first) by another colour; single steps only. Their
  // spreads take the same draws whatever the colours, so the run is walked as an interior one,
  // keeping where each spread's direction was drawn; the contests are looked at after the walk,
  // in the run's order.
  [[gnu::always_inline]] void WalkRingedRun(int pos, int run, std::uint64_t contested) {
    std::uint16_t directions[DrawAhead::kBlockPixels + kDirectionsKept];
    KeepRunDirections(run, directions);
    TakeRingedContests(pos, run, contested, directions);
    toVisit_ = FromBit(toVisit_, pos + run);
  }

  // Where a ringed run's `run` spreads draw their directions, into `directions`; kNoContest for a
  // spread that draws fifty centres. Moves the draw position past the run's draws.
  [[gnu::always_inline]] void KeepRunDirections(int run, std::uint16_t* directions) {
    int spreadStart = at_ + 1;  // the first draw of spread j
    int j = 0;
    while (j < run) {
      const int ahead = std::min(run - j, kSpreadsPerWindow);
      const std::uint64_t past = std::uint64_t{1} << (kCleanSpreadDraws * ahead);
      const std::uint64_t window = draws_->CentresFrom(spreadStart);
      const std::uint64_t met = window & kSpreadStarts & (past - 1);
      const int clean = std::countr_zero(met | past);
      KeepDirections<kVectors>(directions + j, spreadStart);
      j += clean / kCleanSpreadDraws;
      // The spread that met a centre goes on from its direction draw, the next window's first.
      // PassOwnContests takes that spread in the same step; sharing its loop, with the direction
      // kept aside, measured 3 % slower.
      const int ifMet = met != 0 ? -1 : 0;
      int centres = std::countr_one(window >> clean);
      if (ifMet != 0 && clean + centres >= DrawAhead::kCentresAhead) [[unlikely]]
        centres = std::countr_zero(~draws_->CentresFrom(spreadStart + clean));
      if (ifMet != 0 && centres >= kAttemptLimit) [[unlikely]] {
        directions[j] = kNoContest;
        spreadStart += clean + kAttemptLimit;
        ++j;
        continue;
      }
      spreadStart += clean + (centres & ifMet);
    }
    at_ = spreadStart - 1;
  }

  // Whether the spread of the run's pixel `cell` takes a cell, the colours as they stand, its
  // direction drawn at `direction`.
  [[gnu::always_inline]] bool RingedSpreadTakes(const std::uint8_t* cell,
                                                std::uint16_t direction) const {
    if (direction == kNoContest) [[unlikely]]
      return false;
    const int d = std::countr_zero(static_cast<unsigned>(ways_[direction]));
    return WinsContest(cell[fixed_.n.cell[d]], *cell, contests_, direction);
  }

  // The contests of a ringed run whose directions were kept: the pixels ringed by another colour
  // first, with no branch on their outcome, which is as good as random; then the winners in
  // order, each write followed by a new look at the two pixels after it, the only ones of the
  // run it can reach.
  [[gnu::always_inline]] void TakeRingedContests(int pos, int run, std::uint64_t contested,
                                                 const std::uint16_t* directions) {
    std::uint8_t* const first = cells_ + block_ + pos;
    std::uint64_t won = 0;
    for (std::uint64_t check = contested; check != 0; check &= check - 1) {
      const int i = std::countr_zero(check);
      won |= std::uint64_t{RingedSpreadTakes(first + i, directions[i])} << i;
    }
    while (won != 0) {
      const int i = std::countr_zero(won);
      won &= won - 1;
      const int d = std::countr_zero(static_cast<unsigned>(ways_[directions[i]]));
      Take(first + i, pixels_ + 3 * (block_ + pos + i), fixed_, d, first[i]);
      for (int k = i + 1; k <= i + 2 && k < run; ++k)
        won = (won & ~(std::uint64_t{1} << k)) |
              std::uint64_t{RingedSpreadTakes(first + k, directions[k])} << k;
      if (i + 2 >= run) MaskAfterWrite(pos + i);  // beyond the run
    }
  }

  // One pixel at block pixel `pos` that is neither in an interior run nor in a ringed run walked
  // as one. Returns whether it wrote.
  [[gnu::always_inline]] bool StepPixel(int pos, std::uint8_t* cell, std::uint8_t* pixel,
                                        std::uint8_t source) {
    // With single steps no ringed pixel gets here (VisitPixels): said, since the compiler does not
    // see it.
    if (!kSingleSteps && (masks_.ringed & (std::uint64_t{1} << pos)) != 0)
      return StepRingedPixel(cell, pixel, source);
    if (source == pc::kWanderer) {
      const Stepped moved = MoveWanderer(classes_, cell, pixel, fixed_, ways_, at_);
      at_ = moved.at;
      return moved.wrote;
    }
    return SpreadMostlyOwn(cell, pixel, fixed_, contests_, ways_, at_, source, Steps(source));
  }

  // A pixel whose neighbours are all contested: only centre draws fail, then comes the contest.
  [[gnu::always_inline]] bool StepRingedPixel(std::uint8_t* cell, std::uint8_t* pixel,
                                              std::uint8_t source) {
    bool wrote = false;
    int count = Steps(source);
    do {
      const int d = PassCentres(*draws_, at_);
      if (d < 0) continue;
      const bool won = WinsContest(cell[fixed_.n.cell[d]], source, contests_, at_ + 1);
      at_ += kCleanSpreadDraws;
      if (won) {
        Take(cell, pixel, fixed_, d, source);
        wrote = true;
      }
    } while (--count > 0);
    return wrote;
  }

  // After block pixel `writer` wrote: every cell a pixel writes lies next to it, so of the pixels
  // still to come only the next two can see it (and the next may have become a faction or the
  // wanderer), and their masks are taken again; past the block's end, the next block's.
  [[gnu::always_inline]] void MaskAfterWrite(int writer) {
    const int shift = writer + 1;
    if (shift + 2 > ClassMap::kBlockCells && block_ + ClassMap::kBlockCells == nextBlock_)
      nextSeen_ = true;
    if (shift == ClassMap::kBlockCells) return;
    const int x = block_ + writer;
    const NeighbourMasks fresh = MasksAt(cells_ + x + 1, stride_, std::min(2, width_ - x - 1));
    toVisit_ = WithTwoAt(toVisit_, fresh.sources, shift);
    masks_.interior = WithTwoAt(masks_.interior, fresh.interior, shift);
    masks_.ringed = WithTwoAt(masks_.ringed, fresh.ringed, shift);
  }

  static constexpr std::uint16_t kNoContest = 0xFFFF;  // fifty centres drawn
  static_assert(DrawAhead::kCapacity < kNoContest);

  // For the whole sweep.
  Raster& map_;
  ClassMap& classes_;
  DrawSource& drawSource_;
  const SweepConstants& fixed_;
  // Kept as values: a byte written to the raster could be any object's, so what is read through
  // a reference would be read again after every write.
  const int width_;
  const std::ptrdiff_t stride_;
  // Where the draws stand: the buffer, its arrays, and the position of the last draw consumed.
  const DrawAhead* draws_;
  const std::uint16_t* contests_;
  const std::uint8_t* ways_;
  int at_;
  // Spreads of interior runs that reached a block's end, their draws not yet passed over.
  int pendingSpreads_ = 0;
  // For the row: its class bytes and pixels, the raster row two below (written by the next row's
  // pixels; null near the end), and its open blocks.
  std::uint8_t* cells_ = nullptr;
  std::uint8_t* pixels_ = nullptr;
  const std::uint8_t* writtenLater_ = nullptr;
  const std::uint64_t* open_ = nullptr;
  // For the block: its first cell's column, its masks, the pixels still to visit (its sources'
  // bits, less those visited, mended after writes), and the next open block's first column
  // (-1 for none), masks and whether a write reached them.
  int block_ = 0;
  BlockMasks masks_{};
  std::uint64_t toVisit_ = 0;
  int nextBlock_ = -1;
  BlockMasks nextMasks_{};
  bool nextSeen_ = false;
};

// One generation's sweep in one form: kVectors the widest vectors of its masks (0 SSE2, 1 AVX2,
// 2 AVX-512), kSingleSteps whether no faction has the double move.
template <int kVectors, bool kSingleSteps>
[[gnu::always_inline]] inline void SweepRowsWith(Raster& map, ClassMap& classes,
                                                 DrawSource& drawSource,
                                                 const SweepConstants& fixed,
                                                 RandomSource& random) {
  BlockSweep<kVectors, kSingleSteps> sweep(map, classes, drawSource, fixed, random.Seed());
  random.SetSeed(sweep.SweepRows());
}

// Each form twice over: without the double move, the usual case, the loop is smaller and knows
// that every pixel takes one step (3 % faster than asking).
template <int kVectors>
[[gnu::always_inline]] inline void SweepRowsFor(Raster& map, ClassMap& classes,
                                                DrawSource& drawSource, const SweepConstants& fixed,
                                                RandomSource& random) {
  if (fixed.singleSteps)
    SweepRowsWith<kVectors, true>(map, classes, drawSource, fixed, random);
  else
    SweepRowsWith<kVectors, false>(map, classes, drawSource, fixed, random);
}

// Flattened: every call in the loop that is not marked noinline is taken into it. Left to
// itself the compiler kept a block's masks as a call whose results went through memory.
[[gnu::flatten]] void SweepRows(Raster& map, ClassMap& classes, DrawSource& drawSource,
                                const SweepConstants& fixed, RandomSource& random) {
  SweepRowsFor<0>(map, classes, drawSource, fixed, random);
}

#if KESTRAVA_AVX2
// The same sweep built for AVX2, so that a block's masks are two looks of thirty-two cells, and
// for BMI1 and BMI2, which processors with AVX2 have beside it (both are checked): shifts by a
// register that leave the flags alone, a count of trailing zeros defined at zero.
__attribute__((target("avx2,bmi,bmi2"), flatten)) void SweepRowsAvx2(Raster& map, ClassMap& classes,
                                                                     DrawSource& drawSource,
                                                                     const SweepConstants& fixed,
                                                                     RandomSource& random) {
  SweepRowsFor<1>(map, classes, drawSource, fixed, random);
}

// And with AVX-512 beside them: a block's masks in one look, and GCC uses it all through the
// loop.
__attribute__((target("avx2,bmi,bmi2,avx512f,avx512bw,avx512vl"), flatten)) void SweepRowsAvx512(
    Raster& map, ClassMap& classes, DrawSource& drawSource, const SweepConstants& fixed,
    RandomSource& random) {
  SweepRowsFor<2>(map, classes, drawSource, fixed, random);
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
    fixed.paint[f.number] = PaintOf(f.colour);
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
