#include "DrawAhead.h"

#include <array>
#include <cassert>
#include <cstring>

namespace kestrava {
namespace {

constexpr int kLanes = 64;  // enough lanes in flight to hide the multiply's latency
constexpr int kWords = DrawAhead::kCapacity / 64;

struct Affine {
  std::uint32_t multiplier;
  std::uint32_t increment;
  constexpr std::uint32_t operator()(std::uint32_t seed) const {
    return seed * multiplier + increment;
  }
};

// The map seed -> seed after `steps` draws.
constexpr Affine StepsOf(int steps) {
  Affine a{1, 0};
  for (int i = 0; i < steps; ++i) {
    a = {a.multiplier * RandomSource::kMultiplier,
         a.increment * RandomSource::kMultiplier + RandomSource::kIncrement};
  }
  return a;
}

constexpr Affine kLaneStride = StepsOf(kLanes);
// Only the AVX-512 fill takes two strides at once; other targets build without it.
[[maybe_unused]] constexpr Affine kPairStride = StepsOf(2 * kLanes);

// Where a word's arrays lie, and the word its fill starts at.
struct Words {
  std::uint32_t* wordSeeds;
  std::uint16_t* contests;
  std::uint8_t* ways;
  std::uint64_t* centres;
  int first;
};

// The maps from a word's first seed to each of its seeds, so that they are made side by side.
constexpr std::array<Affine, kLanes> kLaneOffsets = [] {
  std::array<Affine, kLanes> offsets{};
  for (int j = 0; j < kLanes; ++j) offsets[j] = StepsOf(j);
  return offsets;
}();

// The 64 seeds of a word from its first.
void LanesOf(std::uint32_t seed, std::uint32_t* lanes) {
  for (int j = 0; j < kLanes; ++j) lanes[j] = kLaneOffsets[j](seed);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) && \
    !defined(__SANITIZE_THREAD__)
// The lanes' multiply is one instruction with AVX2; without it, a chain of shifts. The clones are
// picked at load time through ifunc, which only ELF has, and which runs before
// ThreadSanitizer's runtime is there to serve it.
__attribute__((target_clones("avx2", "default")))
#endif
void FillWordsScalar(const Words& to, std::uint32_t* lanes) {
  for (int word = to.first; word < kWords; ++word) {
    to.wordSeeds[word] = lanes[0];
    std::uint16_t* const contests = to.contests + 64 * word;
    std::uint8_t* const ways = to.ways + 64 * word;
    for (int j = 0; j < kLanes; ++j) {
      const std::uint32_t draw = DrawAhead::Draw(lanes[j], kContestRange);
      contests[j] = static_cast<std::uint16_t>(draw);
      ways[j] = DrawAhead::WayOf((draw * DrawAhead::kFortieth) >> 16);
    }
    to.centres[word] = DrawAhead::CentreWord(ways);
    for (int j = 0; j < kLanes; ++j) lanes[j] = kLaneStride(lanes[j]);
  }
}

#if KESTRAVA_AVX2
// The words from `to.first` on, each word's seeds from the word before's, in registers.
__attribute__((target("avx2"))) void FillWordsAvx2(const Words& to, const std::uint32_t* first) {
  const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(kLaneStride.multiplier));
  const __m256i increment = _mm256_set1_epi32(static_cast<int>(kLaneStride.increment));
  const __m256i zero = _mm256_setzero_si256();
  __m256i lanes[8];
  for (int k = 0; k < 8; ++k)
    lanes[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 8 * k));
  for (int word = to.first; word < kWords; ++word) {
    to.wordSeeds[word] = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(lanes[0]));
    std::uint16_t* const contests = to.contests + 64 * word;
    std::uint8_t* const ways = to.ways + 64 * word;
    std::uint64_t centreBits = 0;
    for (int half = 0; half < 2; ++half) {
      __m256i draws[4];
      for (int k = 0; k < 4; ++k) draws[k] = DrawAhead::ContestDrawsAvx2(lanes[4 * half + k]);
      for (int pair = 0; pair < 2; ++pair) {
        // The pack works within 128-bit halves; the permute puts the halves in order.
        const __m256i packed = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(draws[2 * pair], draws[2 * pair + 1]), 0b11011000);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(contests + 32 * half + 16 * pair), packed);
      }
      const __m256i groupWays = DrawAhead::WaysOf32Avx2(draws);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ways + 32 * half), groupWays);
      const auto centre =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(groupWays, zero)));
      centreBits |= std::uint64_t{centre} << (32 * half);
    }
    to.centres[word] = centreBits;
    for (int k = 0; k < 8; ++k)
      lanes[k] = _mm256_add_epi32(_mm256_mullo_epi32(lanes[k], multiplier), increment);
  }
}

// The same with AVX-512: the 64 seeds of a word in four vectors, their contest draws in two and
// their ways in one, and their centre bits a compare's mask. GCC 12's AVX-512 intrinsics fill
// the lanes they leave unchanged from a variable initialised from itself, and then warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw"))) inline __m512i ContestDrawsAvx512(__m512i seeds) {
  const __m512i range = _mm512_set1_epi32(static_cast<int>(kContestRange));
  const __m512i even = _mm512_srli_epi64(_mm512_mul_epu32(seeds, range), 32);
  const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(seeds, 32), range);
  return _mm512_mask_blend_epi32(0xAAAA, even, odd);
}

// Word `word`'s first seed from `lanes`, its contest draws, its ways and its centre bits.
[[gnu::always_inline]] __attribute__((target("avx512f,avx512bw"))) inline void PutWordAvx512(
    const __m512i* lanes, int word, const Words& to) {
  // The packs work within 128-bit quarters: quarter i holds four seeds of each vector, 4i to
  // 4i + 3, one group of four per vector; the permutes put each vector's groups together.
  const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m512i pairOrder = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  const __m512i table = _mm512_broadcast_i32x4(DrawAhead::WayTable());
  __m512i draws[4];
  for (int k = 0; k < 4; ++k) draws[k] = ContestDrawsAvx512(lanes[k]);
  to.wordSeeds[word] = static_cast<std::uint32_t>(_mm512_cvtsi512_si32(lanes[0]));
  const __m512i low = _mm512_packs_epi32(draws[0], draws[1]);
  const __m512i high = _mm512_packs_epi32(draws[2], draws[3]);
  std::uint16_t* const contests = to.contests + 64 * word;
  _mm512_storeu_si512(contests, _mm512_permutexvar_epi64(pairOrder, low));
  _mm512_storeu_si512(contests + 32, _mm512_permutexvar_epi64(pairOrder, high));
  // The directions are the contest draws / 40 (DrawAhead::WaysOf32Avx2).
  const __m512i fortieth = _mm512_set1_epi16(DrawAhead::kFortieth);
  const __m512i packed = _mm512_permutexvar_epi32(
      order,
      _mm512_packs_epi16(_mm512_mulhi_epu16(low, fortieth), _mm512_mulhi_epu16(high, fortieth)));
  const __m512i wordWays = _mm512_shuffle_epi8(table, packed);
  _mm512_storeu_si512(to.ways + 64 * word, wordWays);
  to.centres[word] = _mm512_cmpeq_epi8_mask(wordWays, _mm512_setzero_si512());
}

__attribute__((target("avx512f,avx512bw"))) void FillWordsAvx512(const Words& to,
                                                                 const std::uint32_t* first) {
  const __m512i multiplier = _mm512_set1_epi32(static_cast<int>(kLaneStride.multiplier));
  const __m512i increment = _mm512_set1_epi32(static_cast<int>(kLaneStride.increment));
  const __m512i pairMultiplier = _mm512_set1_epi32(static_cast<int>(kPairStride.multiplier));
  const __m512i pairIncrement = _mm512_set1_epi32(static_cast<int>(kPairStride.increment));
  // Two words at a time, each of them from the one two words before: the multiply's latency
  // would otherwise set the pace, one word after the other.
  __m512i even[4];
  __m512i odd[4];
  for (int k = 0; k < 4; ++k) {
    even[k] = _mm512_loadu_si512(first + 16 * k);
    odd[k] = _mm512_add_epi32(_mm512_mullo_epi32(even[k], multiplier), increment);
  }
  int word = to.first;
  for (; word + 1 < kWords; word += 2) {
    PutWordAvx512(even, word, to);
    PutWordAvx512(odd, word + 1, to);
    for (int k = 0; k < 4; ++k) {
      even[k] = _mm512_add_epi32(_mm512_mullo_epi32(even[k], pairMultiplier), pairIncrement);
      odd[k] = _mm512_add_epi32(_mm512_mullo_epi32(odd[k], pairMultiplier), pairIncrement);
    }
  }
  if (word < kWords) PutWordAvx512(even, word, to);
}
#pragma GCC diagnostic pop
#endif

#if defined(__wasm_simd128__)
// WebAssembly SIMD, in the page: the 64 seeds of a word in sixteen vectors of four, each word's
// from the word before's.
void FillWordsWasm(const Words& to, const std::uint32_t* first) {
  const v128_t multiplier = wasm_i32x4_splat(static_cast<int>(kLaneStride.multiplier));
  const v128_t increment = wasm_i32x4_splat(static_cast<int>(kLaneStride.increment));
  const v128_t zero = wasm_i32x4_splat(0);
  v128_t lanes[16];
  for (int k = 0; k < 16; ++k) lanes[k] = wasm_v128_load(first + 4 * k);
  for (int word = to.first; word < kWords; ++word) {
    to.wordSeeds[word] = static_cast<std::uint32_t>(wasm_i32x4_extract_lane(lanes[0], 0));
    std::uint16_t* const contests = to.contests + 64 * word;
    std::uint8_t* const ways = to.ways + 64 * word;
    std::uint64_t centreBits = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
      v128_t draws[4];
      for (int k = 0; k < 4; ++k) draws[k] = DrawAhead::ContestDrawsWasm(lanes[4 * quarter + k]);
      for (int pair = 0; pair < 2; ++pair)
        wasm_v128_store(contests + 16 * quarter + 8 * pair,
                        wasm_u16x8_narrow_i32x4(draws[2 * pair], draws[2 * pair + 1]));
      const v128_t quarterWays = DrawAhead::WaysOf16Wasm(draws);
      wasm_v128_store(ways + 16 * quarter, quarterWays);
      const auto centre =
          static_cast<std::uint32_t>(wasm_i8x16_bitmask(wasm_i8x16_eq(quarterWays, zero)));
      centreBits |= std::uint64_t{centre} << (16 * quarter);
    }
    to.centres[word] = centreBits;
    for (int k = 0; k < 16; ++k)
      lanes[k] = wasm_i32x4_add(wasm_i32x4_mul(lanes[k], multiplier), increment);
  }
}
#endif

}  // namespace

void DrawAhead::Reset(std::uint32_t seed) { FillFrom(0, seed); }

std::uint32_t DrawAhead::SeedAt(int position) const {
  assert(position >= 0 && position < kCapacity);
  return kLaneOffsets[position & 63](wordSeeds_[position >> 6]);
}

int DrawAhead::Refill(int consumed) {
  // Whole words move: their first seeds, contest draws, ways and centre bits.
  const int from = consumed & ~63;
  ContinueFrom(*this, from);
  return consumed - from;
}

void DrawAhead::ContinueFrom(const DrawAhead& before, int from) {
  assert(from % 64 == 0 && from >= 0 && from < kCapacity);
  const int kept = kCapacity - from;
  const int keptWords = kept / 64;
  std::memmove(wordSeeds_, before.wordSeeds_ + from / 64, sizeof(std::uint32_t) * keptWords);
  std::memmove(centres_, before.centres_ + from / 64, sizeof(std::uint64_t) * keptWords);
  std::memmove(contests_, before.contests_ + from, sizeof(std::uint16_t) * kept);
  std::memmove(ways_, before.ways_ + from, kept);
  if (keptWords < kWords) FillFrom(keptWords, kLaneStride(wordSeeds_[keptWords - 1]));
}

void DrawAhead::FillFrom(int word, std::uint32_t seed) {
  std::uint32_t lanes[kLanes];
  LanesOf(seed, lanes);
  const Words to{wordSeeds_, contests_, ways_, centres_, word};
#if KESTRAVA_AVX2
  if (vectors_ != Vectors::Baseline && __builtin_cpu_supports("avx2")) {
    if (vectors_ == Vectors::Widest && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw")) {
      FillWordsAvx512(to, lanes);
      return;
    }
    FillWordsAvx2(to, lanes);
    return;
  }
#endif
#if defined(__wasm_simd128__)
  if (vectors_ != Vectors::Baseline) {
    FillWordsWasm(to, lanes);
    return;
  }
#endif
  FillWordsScalar(to, lanes);
}

}  // namespace kestrava
