#pragma once

#include <cstdint>
#include <cstring>

#include "Random.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define KESTRAVA_CENTRES_AVX2 1
#include <immintrin.h>
#else
#define KESTRAVA_CENTRES_AVX2 0
#endif

namespace kestrava {

// The generator's seeds computed ahead of use. The chain of seeds does not depend on what the
// draws decide, so it is filled in independent lanes (the seed k steps on is a fixed affine
// map of the seed now) instead of one multiply waiting for the last. Random(n) needs only the
// seed, so each draw is made from its seed with the n it needs.
//
// Positions count draws: Seeds()[0] is the seed after the last draw consumed, Seeds()[k]
// the seed after k more draws. Beside the seeds, one bit a position says whether its seed
// draws the keypad's centre, so that a walk over draws can skip centres without a branch each.
class DrawAhead {
 public:
  static constexpr int kCapacity = 16384;
  static constexpr int kAttemptLimit = 50;
  static constexpr std::uint32_t kCentre = 4;  // Random(9) of the keypad's 5
  // Pixels the sweep takes in one block, between looks at the draws left.
  static constexpr int kBlockPixels = 32;
  // Draws one sweep block may take, with a few read beyond: its pixels' two spread steps,
  // fifty attempts and a contest each.
  static constexpr int kMostPerBlock = kBlockPixels * 2 * (kAttemptLimit + 2) + 8;
  static constexpr int kRefillAt = kCapacity - 1 - kMostPerBlock;

  void Reset(std::uint32_t seed);

  const std::uint32_t* Seeds() const { return seeds_; }

  // Bit j says whether the seed at `position` + j is a centre (IsCentre), for j up to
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

  // Keeps the seeds from the word of bits that holds position `consumed` on, moved to the
  // front, and computes the rest. Returns the new position of `consumed` (below 64).
  int Refill(int consumed);

  static std::uint32_t Draw(std::uint32_t seed, std::uint32_t n) {
    return static_cast<std::uint32_t>((std::uint64_t{seed} * n) >> 32);
  }
  // Random(9) from this seed names the centre: the seeds from ceil(4 * 2^32 / 9) on, up to
  // ceil(5 * 2^32 / 9), a test without the multiply.
  static bool IsCentre(std::uint32_t seed) { return seed - kCentreFrom < kCentreSeeds; }

  // The centre bits of 64 seeds: a bit at a time, and four at a time.
  static std::uint64_t CentreWordScalar(const std::uint32_t* seeds) {
    std::uint64_t word = 0;
    for (int j = 0; j < 64; ++j) word |= std::uint64_t{IsCentre(seeds[j])} << j;
    return word;
  }
#if defined(__SSE2__)
  static std::uint64_t CentreWordSse2(const std::uint32_t* seeds) {
    // The unsigned range test as one signed compare: moved so that the centres' seeds start
    // at the least signed value.
    const __m128i shift = _mm_set1_epi32(static_cast<int>(0x80000000u - kCentreFrom));
    const __m128i bound = _mm_set1_epi32(static_cast<int>(0x80000000u + kCentreSeeds));
    const auto four = [&](int j) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds + j));
      return _mm_cmplt_epi32(_mm_add_epi32(s, shift), bound);
    };
    std::uint64_t word = 0;
    for (int j = 0; j < 64; j += 16) {
      // Sixteen compares packed to bytes keep their order: one movemask for all.
      const __m128i low = _mm_packs_epi32(four(j), four(j + 4));
      const __m128i high = _mm_packs_epi32(four(j + 8), four(j + 12));
      const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
      word |= std::uint64_t{bits} << j;
    }
    return word;
  }
#endif
#if KESTRAVA_CENTRES_AVX2
  // Eight at a time, where the processor has AVX2 (__builtin_cpu_supports).
  __attribute__((target("avx2"))) static std::uint64_t CentreWordAvx2(const std::uint32_t* seeds) {
    const __m256i shift = _mm256_set1_epi32(static_cast<int>(0x80000000u - kCentreFrom));
    const __m256i bound = _mm256_set1_epi32(static_cast<int>(0x80000000u + kCentreSeeds));
    std::uint64_t word = 0;
    for (int j = 0; j < 64; j += 32) {
      __m256i eight[4];
      for (int k = 0; k < 4; ++k) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(seeds + j + 8 * k));
        eight[k] = _mm256_cmpgt_epi32(bound, _mm256_add_epi32(s, shift));
      }
      // The packs work within 128-bit halves: the bytes come out in groups of four seeds
      // 0, 8, 16, 24, 4, 12, 20, 28 (from j), put in order by one permute.
      const __m256i low = _mm256_packs_epi32(eight[0], eight[1]);
      const __m256i high = _mm256_packs_epi32(eight[2], eight[3]);
      const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(low, high),
                                                        _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
      const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
      word |= std::uint64_t{bits} << j;
    }
    return word;
  }
#endif
  static std::uint64_t CentreWord(const std::uint32_t* seeds) {
#if defined(__SSE2__)
    return CentreWordSse2(seeds);
#else
    return CentreWordScalar(seeds);
#endif
  }

 private:
  static constexpr std::uint32_t kCentreFrom = static_cast<std::uint32_t>(((4ull << 32) + 8) / 9);
  static constexpr std::uint32_t kCentreSeeds =
      static_cast<std::uint32_t>(((5ull << 32) + 8) / 9) - kCentreFrom;
  static_assert(((std::uint64_t{kCentreFrom} * 9) >> 32) == kCentre);
  static_assert(((std::uint64_t{kCentreFrom - 1} * 9) >> 32) == kCentre - 1);
  static_assert(((std::uint64_t{kCentreFrom + kCentreSeeds - 1} * 9) >> 32) == kCentre);
  static_assert(((std::uint64_t{kCentreFrom + kCentreSeeds} * 9) >> 32) == kCentre + 1);

  static_assert(kCapacity % 64 == 0);

  void FillFrom(int known);

  std::uint32_t seeds_[kCapacity];
  std::uint64_t centres_[kCapacity / 64 + 1] = {};  // the last word stays 0: read past the end
};

}  // namespace kestrava
