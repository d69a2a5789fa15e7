#pragma once

#include <cstddef>
#include <cstdint>

#include "Avx2.h"
#include "ClassMap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrava {

// What sixteen consecutive cells of the class map, and their neighbours, say about the
// pixels there; bit i is the i-th cell. Only cells before the row's end are marked.
struct NeighbourMasks {
  unsigned sources;   // factions and the wanderer: they spread
  unsigned interior;  // factions whose eight neighbours are all of the same faction
  unsigned ringed;    // factions whose eight neighbours are all contested, none blocked or free

  friend bool operator==(const NeighbourMasks&, const NeighbourMasks&) = default;
};

// The bits of the sixteen cells that lie before the row's end, `left` cells on.
inline unsigned InRow(int left) { return left >= 16 ? 0xFFFFu : (1u << left) - 1; }

// In all three forms `cells` is the first of the sixteen and `left` the cells before the row
// ends; each reads the rows above and below and one cell either side, and up to seventeen
// cells on in each.

// One cell at a time: the reference for the vector form, and the form without SSE2.
inline NeighbourMasks MasksAtScalar(const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
  NeighbourMasks m{0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t c = cells[i];
    if (!pixel_class::Spreads(c)) continue;
    m.sources |= 1u << i;
    if (!pixel_class::IsFaction(c)) continue;
    bool same = true, contested = true;
    for (std::ptrdiff_t dy : {-stride, std::ptrdiff_t{0}, stride}) {
      for (int dx = -1; dx <= 1; ++dx) {
        const std::uint8_t n = cells[i + dy + dx];
        same &= n == c;
        contested &= pixel_class::IsContested(n);
      }
    }
    if (same) m.interior |= 1u << i;
    if (contested) m.ringed |= 1u << i;
  }
  const unsigned inRow = InRow(left);
  m.sources &= inRow;
  m.interior &= inRow;
  m.ringed &= inRow;
  return m;
}

#if defined(__SSE2__)
inline NeighbourMasks MasksAtSse2(const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
  const unsigned inRow = InRow(left);
  const auto load = [](const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i centre = load(cells);
  // Factions are codes kFirstFaction to kLastFaction: one unsigned minimum after subtracting the
  // first (pixel_class::IsFaction).
  const __m128i less = _mm_sub_epi8(centre, _mm_set1_epi8(pixel_class::kFirstFaction));
  const __m128i faction =
      _mm_cmpeq_epi8(_mm_min_epu8(less, _mm_set1_epi8(pixel_class::kFactionSpan)), less);
  const __m128i wanderer = _mm_cmpeq_epi8(centre, _mm_set1_epi8(pixel_class::kWanderer));
  const unsigned sources =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(faction, wanderer))) & inRow;
  if (sources == 0) return {0, 0, 0};
  // All eight neighbours equal the centre when their least and greatest both do; all are
  // contested when the greatest is.
  // The eight neighbours loaded one by one and their least and greatest taken as a tree: a
  // loop over a list of their addresses left the compiler storing each load and reading it
  // back.
  const std::uint8_t* const above = cells - stride;
  const std::uint8_t* const below = cells + stride;
  const __m128i a0 = load(above - 1), a1 = load(above), a2 = load(above + 1);
  const __m128i m0 = load(cells - 1), m2 = load(cells + 1);
  const __m128i b0 = load(below - 1), b1 = load(below), b2 = load(below + 1);
  const __m128i least = _mm_min_epu8(_mm_min_epu8(_mm_min_epu8(a0, a1), _mm_min_epu8(a2, m0)),
                                     _mm_min_epu8(_mm_min_epu8(m2, b0), _mm_min_epu8(b1, b2)));
  const __m128i most = _mm_max_epu8(_mm_max_epu8(_mm_max_epu8(a0, a1), _mm_max_epu8(a2, m0)),
                                    _mm_max_epu8(_mm_max_epu8(m2, b0), _mm_max_epu8(b1, b2)));
  const __m128i same = _mm_and_si128(
      faction, _mm_and_si128(_mm_cmpeq_epi8(least, centre), _mm_cmpeq_epi8(most, centre)));
  const __m128i contested = _mm_and_si128(
      faction, _mm_cmpeq_epi8(_mm_min_epu8(most, _mm_set1_epi8(pixel_class::kSkip)), most));
  return {sources, static_cast<unsigned>(_mm_movemask_epi8(same)) & inRow,
          static_cast<unsigned>(_mm_movemask_epi8(contested)) & inRow};
}
#endif

// The masks of thirty-two cells, bit i the i-th, from `cells` on, where the processor has AVX2.
// It reads up to thirty-three cells on.
inline unsigned InRow32(int left) { return left >= 32 ? 0xFFFFFFFFu : (1u << left) - 1; }

#if KESTRAVA_AVX2
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i Load32(
    const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Where the processor has AVX2 (__builtin_cpu_supports); the caller must be built for it too.
__attribute__((target("avx2"))) inline NeighbourMasks MasksAt32Avx2(const std::uint8_t* cells,
                                                                    std::ptrdiff_t stride,
                                                                    int left) {
  const unsigned inRow = InRow32(left);
  const __m256i centre = Load32(cells);
  const __m256i less = _mm256_sub_epi8(centre, _mm256_set1_epi8(pixel_class::kFirstFaction));
  const __m256i faction =
      _mm256_cmpeq_epi8(_mm256_min_epu8(less, _mm256_set1_epi8(pixel_class::kFactionSpan)), less);
  const __m256i wanderer = _mm256_cmpeq_epi8(centre, _mm256_set1_epi8(pixel_class::kWanderer));
  const unsigned sources =
      static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(faction, wanderer))) & inRow;
  if (sources == 0) return {0, 0, 0};
  // As in the SSE2 form: the neighbours one by one, a tree of minima and maxima.
  const std::uint8_t* const above = cells - stride;
  const std::uint8_t* const below = cells + stride;
  const __m256i a0 = Load32(above - 1), a1 = Load32(above), a2 = Load32(above + 1);
  const __m256i m0 = Load32(cells - 1), m2 = Load32(cells + 1);
  const __m256i b0 = Load32(below - 1), b1 = Load32(below), b2 = Load32(below + 1);
  const __m256i least =
      _mm256_min_epu8(_mm256_min_epu8(_mm256_min_epu8(a0, a1), _mm256_min_epu8(a2, m0)),
                      _mm256_min_epu8(_mm256_min_epu8(m2, b0), _mm256_min_epu8(b1, b2)));
  const __m256i most =
      _mm256_max_epu8(_mm256_max_epu8(_mm256_max_epu8(a0, a1), _mm256_max_epu8(a2, m0)),
                      _mm256_max_epu8(_mm256_max_epu8(m2, b0), _mm256_max_epu8(b1, b2)));
  const __m256i same = _mm256_and_si256(
      faction, _mm256_and_si256(_mm256_cmpeq_epi8(least, centre), _mm256_cmpeq_epi8(most, centre)));
  const __m256i contested = _mm256_and_si256(
      faction,
      _mm256_cmpeq_epi8(_mm256_min_epu8(most, _mm256_set1_epi8(pixel_class::kSkip)), most));
  return {sources, static_cast<unsigned>(_mm256_movemask_epi8(same)) & inRow,
          static_cast<unsigned>(_mm256_movemask_epi8(contested)) & inRow};
}
#endif

inline NeighbourMasks MasksAt(const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
#if defined(__SSE2__)
  return MasksAtSse2(cells, stride, left);
#else
  return MasksAtScalar(cells, stride, left);
#endif
}

// The same three masks for the sixty-four cells of a sweep block, bit i the i-th. Each form
// reads up to sixty-five cells on from `cells` in the rows above and below and its own.
struct BlockMasks {
  std::uint64_t sources;
  std::uint64_t interior;
  std::uint64_t ringed;

  friend bool operator==(const BlockMasks&, const BlockMasks&) = default;
};

inline std::uint64_t InRow64(int left) {
  return left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
}

// Looks of sixteen cells, `look` the form of one, until the row ends.
template <typename Look>
BlockMasks LooksOf16(Look look, const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
  BlockMasks m{0, 0, 0};
  for (int k = 0; k < 64 && k < left; k += 16) {
    const NeighbourMasks part = look(cells + k, stride, left - k);
    m.sources |= std::uint64_t{part.sources} << k;
    m.interior |= std::uint64_t{part.interior} << k;
    m.ringed |= std::uint64_t{part.ringed} << k;
  }
  return m;
}

inline BlockMasks MasksAt64Scalar(const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
  return LooksOf16(MasksAtScalar, cells, stride, left);
}

inline BlockMasks MasksAt64(const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
  return LooksOf16(MasksAt, cells, stride, left);
}

#if KESTRAVA_AVX2
__attribute__((target("avx2"))) inline BlockMasks MasksAt64Avx2(const std::uint8_t* cells,
                                                                std::ptrdiff_t stride, int left) {
  const NeighbourMasks near = MasksAt32Avx2(cells, stride, left);
  const NeighbourMasks far =
      left > 32 ? MasksAt32Avx2(cells + 32, stride, left - 32) : NeighbourMasks{0, 0, 0};
  return {near.sources | std::uint64_t{far.sources} << 32,
          near.interior | std::uint64_t{far.interior} << 32,
          near.ringed | std::uint64_t{far.ringed} << 32};
}

[[gnu::always_inline]] __attribute__((target("avx512f,avx512bw"))) inline __m512i Load64(
    const std::uint8_t* p) {
  return _mm512_loadu_si512(p);
}

// One look of sixty-four, where the processor has AVX-512 with byte operations
// (__builtin_cpu_supports); the caller must be built for it too. The compares give their bits
// directly.
__attribute__((target("avx512f,avx512bw"))) inline BlockMasks MasksAt64Avx512(
    const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
  const std::uint64_t inRow = InRow64(left);
  const __m512i centre = Load64(cells);
  const std::uint64_t faction =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(centre, _mm512_set1_epi8(pixel_class::kFirstFaction)),
                             _mm512_set1_epi8(pixel_class::kFactionSpan));
  const std::uint64_t wanderer =
      _mm512_cmpeq_epi8_mask(centre, _mm512_set1_epi8(pixel_class::kWanderer));
  const std::uint64_t sources = (faction | wanderer) & inRow;
  if (sources == 0) return {0, 0, 0};
  const std::uint8_t* const above = cells - stride;
  const std::uint8_t* const below = cells + stride;
  const __m512i a0 = Load64(above - 1), a1 = Load64(above), a2 = Load64(above + 1);
  const __m512i m0 = Load64(cells - 1), m2 = Load64(cells + 1);
  const __m512i b0 = Load64(below - 1), b1 = Load64(below), b2 = Load64(below + 1);
  const __m512i least =
      _mm512_min_epu8(_mm512_min_epu8(_mm512_min_epu8(a0, a1), _mm512_min_epu8(a2, m0)),
                      _mm512_min_epu8(_mm512_min_epu8(m2, b0), _mm512_min_epu8(b1, b2)));
  const __m512i most =
      _mm512_max_epu8(_mm512_max_epu8(_mm512_max_epu8(a0, a1), _mm512_max_epu8(a2, m0)),
                      _mm512_max_epu8(_mm512_max_epu8(m2, b0), _mm512_max_epu8(b1, b2)));
  const std::uint64_t same =
      _mm512_cmpeq_epi8_mask(least, centre) & _mm512_cmpeq_epi8_mask(most, centre);
  const std::uint64_t contested =
      _mm512_cmple_epu8_mask(most, _mm512_set1_epi8(pixel_class::kSkip));
  return {sources, faction & same & inRow, faction & contested & inRow};
}
#endif

}  // namespace kestrava
