#include "DrawAhead.h"

#include <cassert>
#include <cstring>

namespace kestrava {
namespace {

constexpr int kLanes = 64;  // enough lanes in flight to hide the multiply's latency

struct Affine {
  std::uint32_t multiplier;
  std::uint32_t increment;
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
constexpr Affine kPairStride = StepsOf(2 * kLanes);

#if KESTRAVA_AVX2
// The words of 64 seeds from `seeds` on, `words` of them, each from the word before it, with
// their ways and centre bits: the last word's seeds stay in registers, and each group of 32 is
// made into ways before it is stored.
__attribute__((target("avx2"))) void FillWordsAvx2(std::uint32_t* seeds, std::uint8_t* ways,
                                                   std::uint64_t* centres, int words) {
  const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(kLaneStride.multiplier));
  const __m256i increment = _mm256_set1_epi32(static_cast<int>(kLaneStride.increment));
  const __m256i zero = _mm256_setzero_si256();
  __m256i lanes[8];
  for (int k = 0; k < 8; ++k)
    lanes[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(seeds - kLanes + 8 * k));
  for (int word = 0; word < words; ++word, seeds += 64, ways += 64) {
    std::uint64_t centreBits = 0;
    for (int half = 0; half < 2; ++half) {
      __m256i* const group = lanes + 4 * half;
      for (int k = 0; k < 4; ++k) {
        group[k] = _mm256_add_epi32(_mm256_mullo_epi32(group[k], multiplier), increment);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(seeds + 32 * half + 8 * k), group[k]);
      }
      const __m256i groupWays = DrawAhead::WaysOf32Avx2(group);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ways + 32 * half), groupWays);
      const auto centre =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(groupWays, zero)));
      centreBits |= std::uint64_t{centre} << (32 * half);
    }
    centres[word] = centreBits;
  }
}

// The same with AVX-512: the 64 seeds of a word in four vectors, their ways in one, and their
// centre bits a compare's mask. GCC 12's AVX-512 intrinsics fill the lanes they leave
// unchanged from a variable initialised from itself, and then warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Word `word`'s seeds from `lanes`, its ways and its centre bits.
[[gnu::always_inline]] __attribute__((target("avx512f,avx512bw"))) inline void PutWordAvx512(
    const __m512i* lanes, int word, std::uint32_t* seeds, std::uint8_t* ways,
    std::uint64_t* centres) {
  const __m512i nine = _mm512_set1_epi32(9);
  // The packs work within 128-bit quarters: quarter i holds four seeds of each vector, 4i to
  // 4i + 3, one group of four bytes per vector; the permute puts each vector's groups together.
  const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m512i table = _mm512_broadcast_i32x4(DrawAhead::WayTable());
  __m512i directions[4];
  for (int k = 0; k < 4; ++k) {
    _mm512_storeu_si512(seeds + 64 * word + 16 * k, lanes[k]);
    const __m512i even = _mm512_srli_epi64(_mm512_mul_epu32(lanes[k], nine), 32);
    const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(lanes[k], 32), nine);
    directions[k] = _mm512_mask_blend_epi32(0xAAAA, even, odd);
  }
  const __m512i packed = _mm512_permutexvar_epi32(
      order, _mm512_packs_epi16(_mm512_packs_epi32(directions[0], directions[1]),
                                _mm512_packs_epi32(directions[2], directions[3])));
  const __m512i wordWays = _mm512_shuffle_epi8(table, packed);
  _mm512_storeu_si512(ways + 64 * word, wordWays);
  centres[word] = _mm512_cmpeq_epi8_mask(wordWays, _mm512_setzero_si512());
}

__attribute__((target("avx512f,avx512bw"))) void FillWordsAvx512(std::uint32_t* seeds,
                                                                 std::uint8_t* ways,
                                                                 std::uint64_t* centres,
                                                                 int words) {
  const __m512i multiplier = _mm512_set1_epi32(static_cast<int>(kLaneStride.multiplier));
  const __m512i increment = _mm512_set1_epi32(static_cast<int>(kLaneStride.increment));
  const __m512i pairMultiplier = _mm512_set1_epi32(static_cast<int>(kPairStride.multiplier));
  const __m512i pairIncrement = _mm512_set1_epi32(static_cast<int>(kPairStride.increment));
  // Two words at a time, each of them from the one two words before: the multiply's latency
  // would otherwise set the pace, one word after the other.
  __m512i even[4];
  __m512i odd[4];
  for (int k = 0; k < 4; ++k) {
    even[k] = _mm512_add_epi32(
        _mm512_mullo_epi32(_mm512_loadu_si512(seeds - kLanes + 16 * k), multiplier), increment);
    odd[k] = _mm512_add_epi32(_mm512_mullo_epi32(even[k], multiplier), increment);
  }
  int word = 0;
  for (; word + 1 < words; word += 2) {
    PutWordAvx512(even, word, seeds, ways, centres);
    PutWordAvx512(odd, word + 1, seeds, ways, centres);
    for (int k = 0; k < 4; ++k) {
      even[k] = _mm512_add_epi32(_mm512_mullo_epi32(even[k], pairMultiplier), pairIncrement);
      odd[k] = _mm512_add_epi32(_mm512_mullo_epi32(odd[k], pairMultiplier), pairIncrement);
    }
  }
  if (word < words) PutWordAvx512(even, word, seeds, ways, centres);
}
#pragma GCC diagnostic pop
#endif

}  // namespace

void DrawAhead::Reset(std::uint32_t seed) {
  seeds_[0] = seed;
  FillFrom(1);
}

int DrawAhead::Refill(int consumed) {
  // Whole words of centre bits move with their seeds.
  const int from = consumed & ~63;
  ContinueFrom(*this, from);
  return consumed - from;
}

void DrawAhead::ContinueFrom(const DrawAhead& before, int from) {
  assert(from % 64 == 0 && from >= 0 && from < kCapacity);
  const int kept = kCapacity - from;
  std::memmove(seeds_, before.seeds_ + from, sizeof(std::uint32_t) * kept);
  std::memmove(centres_, before.centres_ + from / 64, sizeof(std::uint64_t) * (kept / 64));
  std::memmove(ways_, before.ways_ + from, kept);
  FillFrom(kept);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) && \
    !defined(__SANITIZE_THREAD__)
// The lanes' multiply is one instruction with AVX2; without it, a chain of shifts. The clones are
// picked at load time through ifunc, which only ELF has, and which runs before
// ThreadSanitizer's runtime is there to serve it.
__attribute__((target_clones("avx2", "default")))
#endif
void DrawAhead::FillFrom(int known) {
  if (known >= kCapacity) return;  // a refill that kept everything
#if KESTRAVA_AVX2
  const bool avx2 = vectors_ != Vectors::Baseline && __builtin_cpu_supports("avx2");
#endif
  // The ways of a group of 32 seeds and, at a word's end, its centre bits.
  const auto ways = [&](int j) {
#if KESTRAVA_AVX2
    if (avx2) {
      WaysAvx2(seeds_ + j, ways_ + j);
    } else
#endif
    {
      WaysScalar(seeds_ + j, ways_ + j);
    }
    if (j % 64 == 32) centres_[j / 64] = CentreWord(ways_ + j - 32);
  };
  // The word of 64 positions that holds the first seed not known, from that seed on; its
  // ways from the group of 32 that holds it (done whole: the known ways come out the same).
  const int first = known & ~63;
  for (int i = known; i < first + 64; ++i) {
    seeds_[i] = i < kLanes ? seeds_[i - 1] * RandomSource::kMultiplier + RandomSource::kIncrement
                           : seeds_[i - kLanes] * kLaneStride.multiplier + kLaneStride.increment;
  }
  if ((known & 63) < 32) ways(first);
  ways(first + 32);
  // Then a word at a time, its ways and centre bits made while its seeds are still in the
  // nearest cache: the whole array of seeds is larger than it.
#if KESTRAVA_AVX2
  if (avx2) {
    const int word = first + 64;
    if (vectors_ == Vectors::Widest && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw")) {
      FillWordsAvx512(seeds_ + word, ways_ + word, centres_ + word / 64, (kCapacity - word) / 64);
      return;
    }
    FillWordsAvx2(seeds_ + word, ways_ + word, centres_ + word / 64, (kCapacity - word) / 64);
    return;
  }
#endif
  for (int word = first + 64; word < kCapacity; word += 64) {
    std::uint32_t* const seeds = seeds_ + word;
    for (int k = 0; k < 64; ++k) {
      seeds[k] = seeds[k - kLanes] * kLaneStride.multiplier + kLaneStride.increment;
    }
    ways(word);
    ways(word + 32);
  }
}

}  // namespace kestrava
