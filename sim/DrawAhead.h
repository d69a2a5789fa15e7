#pragma once

#include <cstdint>
#include <cstring>

#include "Avx2.h"
#include "ClassMap.h"
#include "Random.h"
#include "Rules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace kestrava {

// The generator's seeds computed ahead of use. The chain of seeds does not depend on what the
// draws decide, so it is filled in independent lanes (the seed k steps on is a fixed affine
// map of the seed now) instead of one multiply waiting for the last. Random(n) needs only the
// seed, so each draw is made from its seed with the n it needs.
//
// Positions count draws: SeedAt(0) is the seed after the last draw consumed, SeedAt(k) the
// seed after k more draws. A byte a position names the direction its seed draws as a neighbour
// bit, so that sixteen attempts are tried against a pixel's open neighbours at once, and one bit
// a position says whether it draws the keypad's centre, so that a walk over draws can skip
// centres without a branch each. Of the seeds themselves only what the draws need is kept: each
// position's contest draw, and the first seed of each word of 64 positions, from which any other
// is made when asked for.
class DrawAhead {
 public:
  static constexpr int kCapacity = 32768;
  // Pixels the sweep takes in one block, between looks at the draws left.
  static constexpr int kBlockPixels = ClassMap::kBlockCells;
  // Draws one sweep block may take, with a few read beyond: its pixels' two spread steps,
  // fifty attempts and a contest each.
  static constexpr int kMostPerBlock = kBlockPixels * 2 * (kAttemptLimit + 2) + 8;
  static constexpr int kRefillAt = kCapacity - 1 - kMostPerBlock;

  // The widest vectors the draws are made with. Every form makes the same draws; the narrower
  // ones are there so that tests on a processor with wider vectors check them too. In
  // WebAssembly both of the wider ones are its 128-bit SIMD.
  enum class Vectors { Baseline, UpToAvx2, Widest };
  explicit DrawAhead(Vectors vectors = Vectors::Widest) : vectors_(vectors) {}

  void Reset(std::uint32_t seed);

  // The seed at `position`, up to kCapacity - 1: made from the first of its word when asked
  // for, since a sweep asks only where it stops.
  std::uint32_t SeedAt(int position) const;

  // Byte p is the direction that the seed at p draws as one bit of a blocked-neighbour byte
  // (1 << NeighbourBit(Random(9))), 0 for the centre: ANDed with a pixel's open neighbours it
  // says whether the attempt succeeds. Readable up to kCapacity + kWaysSlack - 1; bytes from
  // kCapacity on are 0.
  static constexpr int kWaysSlack = 64;
  const std::uint8_t* Ways() const { return ways_; }
  // The byte of Ways() for one Random(9): the bit the class map gives that neighbour.
  static constexpr std::uint8_t WayOf(std::uint32_t direction) {
    return direction == kCentre
               ? 0
               : static_cast<std::uint8_t>(1u << NeighbourBit(static_cast<int>(direction)));
  }

  // Bit j says whether the seed at `position` + j draws the centre (Ways() 0), for j up to
  // kCentresAhead - 1; later bits are either right or 0. Positions up to kCapacity - 1 may
  // be asked for; bits at kCapacity and beyond are 0.
  static constexpr int kCentresAhead = 57;
  std::uint64_t CentresFrom(int position) const {
    // One unaligned load from the byte that holds the position's bit.
    std::uint64_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(centres_) + (position >> 3),
                sizeof bits);
    return bits >> (position & 7);
  }

  // Random(360) of the seed at each position, up to kCapacity - 1: the contest draws.
  const std::uint16_t* Contests() const { return contests_; }

  // Keeps the draws from the word of bits that holds position `consumed` on, moved to the
  // front, and computes the rest. Returns the new position of `consumed` (below 64).
  int Refill(int consumed);
  // Takes `before`'s positions from `from` (a multiple of 64) on as its first, and computes
  // the rest: the buffer that goes on where `before` ends.
  void ContinueFrom(const DrawAhead& before, int from);

  // Bit j set when the attempt whose way is ways[j] fails for a pixel whose open neighbours are
  // `open`, for j from 0 to 15: a bit at a time, and sixteen at once.
  static unsigned MissesScalar(const std::uint8_t* ways, unsigned open) {
    unsigned missed = 0;
    for (int j = 0; j < 16; ++j) missed |= unsigned{(ways[j] & open) == 0} << j;
    return missed;
  }
#if defined(__SSE2__)
  static unsigned MissesSse2(const std::uint8_t* ways, unsigned open) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ways));
    const __m128i hit = _mm_and_si128(w, _mm_set1_epi8(static_cast<char>(open)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(hit, _mm_setzero_si128())));
  }
#endif
  static unsigned Misses(const std::uint8_t* ways, unsigned open) {
#if defined(__SSE2__)
    return MissesSse2(ways, open);
#else
    return MissesScalar(ways, open);
#endif
  }

  static std::uint32_t Draw(std::uint32_t seed, std::uint32_t n) {
    return static_cast<std::uint32_t>((std::uint64_t{seed} * n) >> 32);
  }
  // The ways of 32 seeds: one at a time, and eight at a time.
  static void WaysScalar(const std::uint32_t* seeds, std::uint8_t* ways) {
    for (int j = 0; j < 32; ++j) ways[j] = WayOf(Draw(seeds[j], kDirections));
  }
#if KESTRAVA_AVX2
  // Where the processor has AVX2 (__builtin_cpu_supports).
  __attribute__((target("avx2"))) static void WaysAvx2(const std::uint32_t* seeds,
                                                       std::uint8_t* ways) {
    __m256i draws[4];
    for (int k = 0; k < 4; ++k)
      draws[k] =
          ContestDrawsAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(seeds + 8 * k)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ways), WaysOf32Avx2(draws));
  }
  // Random(360) of eight seeds, in their lanes: the high half of seed * 360, the even lanes' and
  // the odd lanes' products taken apart and put back in lane order.
  [[gnu::always_inline]] __attribute__((target("avx2"))) static inline __m256i ContestDrawsAvx2(
      __m256i seeds) {
    const __m256i range = _mm256_set1_epi32(static_cast<int>(kContestRange));
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(seeds, range), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(seeds, 32), range);
    return _mm256_blend_epi32(even, odd, 0b10101010);
  }
  // The ways of 32 seeds from their contest draws in four vectors, as 32 bytes in order: a seed's
  // Random(9) is its Random(360) / 40 (kContestsPerDirection), made as (n * kFortieth) >> 16.
  [[gnu::always_inline]] __attribute__((target("avx2"))) static inline __m256i WaysOf32Avx2(
      const __m256i* contestDraws) {
    const __m256i fortieth = _mm256_set1_epi16(kFortieth);
    // The packs work within 128-bit halves: the bytes come out in groups of four seeds
    // 0, 8, 16, 24, 4, 12, 20, 28, put in order by one permute.
    const __m256i low =
        _mm256_mulhi_epu16(_mm256_packs_epi32(contestDraws[0], contestDraws[1]), fortieth);
    const __m256i high =
        _mm256_mulhi_epu16(_mm256_packs_epi32(contestDraws[2], contestDraws[3]), fortieth);
    const __m256i directions = _mm256_permutevar8x32_epi32(
        _mm256_packs_epi16(low, high), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i table = _mm256_broadcastsi128_si256(WayTable());
    return _mm256_shuffle_epi8(table, directions);
  }
#endif
  // A contest draw's direction draw: n / 40 as (n * kFortieth) >> 16, for n below 360, so that
  // sixteen lanes of 16 bits take it with one high multiply.
  static constexpr short kFortieth = 1639;
  // The vector forms pack contest draws into signed 16-bit lanes and directions into signed
  // bytes, and look the ways up in a table of sixteen: no lane saturates, no index overflows.
  static_assert(kContestRange <= 32767 && kDirections <= 16);

  // WayOf of 0 to 8 as sixteen bytes, for a byte shuffle that looks up sixteen at once.
  static const std::uint8_t* WayTableBytes() {
    alignas(16) static constexpr std::uint8_t kTable[16] = {
        WayOf(0), WayOf(1), WayOf(2), WayOf(3), WayOf(4), WayOf(5), WayOf(6), WayOf(7), WayOf(8)};
    return kTable;
  }
#if defined(__SSE2__)
  static __m128i WayTable() {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(WayTableBytes()));
  }
#endif

#if defined(__wasm_simd128__)
  // WebAssembly's SIMD, where the page runs: the ways of 32 seeds, sixteen at a time.
  static void WaysWasm(const std::uint32_t* seeds, std::uint8_t* ways) {
    for (int half = 0; half < 2; ++half) {
      v128_t draws[4];
      for (int k = 0; k < 4; ++k)
        draws[k] = ContestDrawsWasm(wasm_v128_load(seeds + 16 * half + 4 * k));
      wasm_v128_store(ways + 16 * half, WaysOf16Wasm(draws));
    }
  }
  // Random(360) of four seeds, in their lanes: the high halves of the 64-bit products.
  static v128_t ContestDrawsWasm(v128_t seeds) {
    const v128_t range = wasm_i32x4_splat(static_cast<int>(kContestRange));
    return wasm_i32x4_shuffle(wasm_u64x2_extmul_low_u32x4(seeds, range),
                              wasm_u64x2_extmul_high_u32x4(seeds, range), 1, 3, 5, 7);
  }
  // The ways of sixteen seeds from their contest draws in four vectors, as sixteen bytes in
  // order: Random(9) is Random(360) / 40, made as (n * kFortieth) >> 16.
  static v128_t WaysOf16Wasm(const v128_t* contestDraws) {
    const v128_t fortieth = wasm_i32x4_splat(kFortieth);
    v128_t directions[4];
    for (int k = 0; k < 4; ++k)
      directions[k] = wasm_u32x4_shr(wasm_i32x4_mul(contestDraws[k], fortieth), 16);
    const v128_t packed =
        wasm_u8x16_narrow_i16x8(wasm_u16x8_narrow_i32x4(directions[0], directions[1]),
                                wasm_u16x8_narrow_i32x4(directions[2], directions[3]));
    return wasm_i8x16_swizzle(wasm_v128_load(WayTableBytes()), packed);
  }
#endif

  // The centre bits of 64 ways: a bit at a time, and sixteen at a time.
  static std::uint64_t CentreWordScalar(const std::uint8_t* ways) {
    std::uint64_t word = 0;
    for (int j = 0; j < 64; ++j) word |= std::uint64_t{ways[j] == 0} << j;
    return word;
  }
#if defined(__SSE2__)
  static std::uint64_t CentreWordSse2(const std::uint8_t* ways) {
    std::uint64_t word = 0;
    for (int j = 0; j < 64; j += 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ways + j));
      const auto bits =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_setzero_si128())));
      word |= std::uint64_t{bits} << j;
    }
    return word;
  }
#endif
  static std::uint64_t CentreWord(const std::uint8_t* ways) {
#if defined(__SSE2__)
    return CentreWordSse2(ways);
#else
    return CentreWordScalar(ways);
#endif
  }

 private:
  static constexpr int kWords = kCapacity / 64;
  static_assert(kCapacity % 64 == 0);

  // Makes the words from `word` on, the first of them starting with `seed`.
  void FillFrom(int word, std::uint32_t seed);

  std::uint32_t wordSeeds_[kWords];  // each word's first seed
  std::uint16_t contests_[kCapacity];
  std::uint64_t centres_[kWords + 1] = {};          // the last word stays 0: read past the end
  std::uint8_t ways_[kCapacity + kWaysSlack] = {};  // the slack stays 0
  // Read only where the vector forms are built (x86, WebAssembly SIMD); elsewhere the baseline
  // always runs.
  [[maybe_unused]] Vectors vectors_;
};

constexpr bool FortiethDivides() {
  for (std::uint32_t n = 0; n < kContestRange; ++n)
    if (((n * DrawAhead::kFortieth) >> 16) != n / kContestsPerDirection) return false;
  return true;
}
static_assert(FortiethDivides());

}  // namespace kestrava
