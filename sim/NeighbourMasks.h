#pragma once

#include <cstddef>
#include <cstdint>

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
};

// `cells` is the first of the sixteen; `left` the cells before the row ends. Reads the rows
// above and below and one cell either side, and up to seventeen cells on in each.
inline NeighbourMasks MasksAt(const std::uint8_t* cells, std::ptrdiff_t stride, int left) {
  const unsigned inRow = left >= 16 ? 0xFFFFu : (1u << left) - 1;
#if defined(__SSE2__)
  const auto load = [](const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i centre = load(cells);
  // Codes 1-21 spread, 1-20 are factions: one unsigned minimum each after subtracting 1.
  const __m128i less = _mm_sub_epi8(centre, _mm_set1_epi8(1));
  const __m128i spreads = _mm_cmpeq_epi8(_mm_min_epu8(less, _mm_set1_epi8(20)), less);
  const __m128i faction = _mm_cmpeq_epi8(_mm_min_epu8(less, _mm_set1_epi8(19)), less);
  const unsigned sources = static_cast<unsigned>(_mm_movemask_epi8(spreads)) & inRow;
  if (sources == 0) return {0, 0, 0};
  __m128i same = faction;
  __m128i contested = faction;
  // Contested: inert and factions (codes 0-20), and the skip colour.
  const auto isContested = [](__m128i c) {
    return _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(20)), c),
                        _mm_cmpeq_epi8(c, _mm_set1_epi8(pixel_class::kSkip)));
  };
  const auto take = [&](const std::uint8_t* p) {
    const __m128i c = load(p);
    same = _mm_and_si128(same, _mm_cmpeq_epi8(c, centre));
    contested = _mm_and_si128(contested, isContested(c));
  };
  for (const std::uint8_t* row : {cells - stride, cells, cells + stride}) {
    take(row - 1);
    take(row + 1);
    if (row != cells) take(row);
  }
  return {sources, static_cast<unsigned>(_mm_movemask_epi8(same)) & inRow,
          static_cast<unsigned>(_mm_movemask_epi8(contested)) & inRow};
#else
  NeighbourMasks m{0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t c = cells[i];
    if (!pixel_class::Spreads(c)) continue;
    m.sources |= 1u << i;
    if (c == pixel_class::kWanderer) continue;
    bool same = true, contested = true;
    for (std::ptrdiff_t dy : {-stride, std::ptrdiff_t{0}, stride}) {
      for (int dx = -1; dx <= 1; ++dx) {
        const std::uint8_t n = cells[i + dy + dx];
        same &= n == c;
        contested &= n <= pixel_class::kLastFaction || n == pixel_class::kSkip;
      }
    }
    if (same) m.interior |= 1u << i;
    if (contested) m.ringed |= 1u << i;
  }
  m.sources &= inRow;
  m.interior &= inRow;
  m.ringed &= inRow;
  return m;
#endif
}

}  // namespace kestrava
