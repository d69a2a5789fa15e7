// The vector form of the neighbour masks against the one that looks at a cell at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "NeighbourMasks.h"

namespace kestrava {
namespace {

namespace pc = pixel_class;

// Rows of class bytes framed by kOutside, mostly runs of one class so that the interior and
// ringed masks are not always empty, with every class somewhere.
std::vector<std::uint8_t> ClassRows(int stride, int rows, std::mt19937& rng) {
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(stride) * rows + 64, pc::kOutside);
  for (int y = 1; y < rows - 1; ++y) {
    std::uint8_t run = 1;
    for (int x = 1; x < stride - 1; ++x) {
      if (rng() % 5 == 0) run = static_cast<std::uint8_t>(rng() % pc::kCount);
      cells[static_cast<std::size_t>(y) * stride + x] =
          rng() % 9 == 0 ? static_cast<std::uint8_t>(rng() % pc::kCount) : run;
    }
  }
  return cells;
}

TEST(NeighbourMasks, VectorAndScalarFormsAgreeEverywhere) {
#if !defined(__SSE2__)
  GTEST_SKIP() << "built without SSE2: the scalar form is the only one";
#else
  std::mt19937 rng(3);
  for (int trial = 0; trial < 200; ++trial) {
    const int stride = 18 + static_cast<int>(rng() % 40);
    const int rows = 3 + static_cast<int>(rng() % 4);
    const std::vector<std::uint8_t> cells = ClassRows(stride, rows, rng);
    for (int y = 1; y < rows - 1; ++y) {
      for (int x = 1; x + 16 <= stride + 1; ++x) {
        for (const int left : {0, 1, 7, 15, 16, 17}) {
          const std::uint8_t* at = cells.data() + static_cast<std::size_t>(y) * stride + x;
          ASSERT_EQ(MasksAtScalar(at, stride, left), MasksAtSse2(at, stride, left))
              << "trial " << trial << ", cell " << x << ", row " << y << ", left " << left;
        }
      }
    }
  }
#endif
}

// The forms that take a sweep block of sixty-four cells at once, each against four scalar looks.
TEST(NeighbourMasks, BlockFormsAgreeWithLooksOfSixteen) {
  struct Form {
    const char* name;
    BlockMasks (*masks)(const std::uint8_t*, std::ptrdiff_t, int);
    bool here;  // built, and the processor has what it needs
  };
  const Form forms[] = {
    {"looks of sixteen", MasksAt64, true},
#if KESTRAVA_AVX2
    {"AVX2", MasksAt64Avx2, __builtin_cpu_supports("avx2") != 0},
    {"AVX-512", MasksAt64Avx512,
     __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0},
#endif
  };
  std::mt19937 rng(5);
  for (int trial = 0; trial < 100; ++trial) {
    const int stride = 66 + static_cast<int>(rng() % 60);
    const int rows = 3 + static_cast<int>(rng() % 3);
    const std::vector<std::uint8_t> cells = ClassRows(stride, rows, rng);
    for (int y = 1; y < rows - 1; ++y) {
      for (int x = 1; x + 64 <= stride + 1; ++x) {
        for (const int left : {0, 1, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65}) {
          const std::uint8_t* at = cells.data() + static_cast<std::size_t>(y) * stride + x;
          const BlockMasks expected = MasksAt64Scalar(at, stride, left);
          for (const Form& form : forms) {
            if (!form.here) continue;
            ASSERT_EQ(expected, form.masks(at, stride, left))
                << form.name << ": trial " << trial << ", cell " << x << ", row " << y << ", left "
                << left;
          }
        }
      }
    }
  }
  for (const Form& form : forms) {
    if (!form.here) std::printf("not checked on this processor: %s\n", form.name);
  }
}

TEST(NeighbourMasks, MarksInteriorAndRingedFactionsOnly) {
  // Three rows of sixteen and a frame: faction 3 fills the middle, so its pixels away from the
  // edges are interior; a faction beside skip and inert cells is ringed, not interior; the
  // wanderer is a source and neither.
  constexpr int stride = 18;
  std::vector<std::uint8_t> cells(stride * 5 + 64, pc::kOutside);
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 16; ++x) cells[y * stride + x] = 3;
  cells[2 * stride + 10] = pc::kSkip;
  cells[1 * stride + 12] = pc::kInert;
  cells[2 * stride + 14] = pc::kWanderer;
  const std::uint8_t* row = cells.data() + 2 * stride + 1;
  const NeighbourMasks m = MasksAtScalar(row, stride, 16);
  EXPECT_EQ(m.sources, 0xFFFFu & ~(1u << 9));
  // Cells 0 and 15 touch the frame; 8 to 14 touch the skip, inert or wanderer cells.
  EXPECT_EQ(m.interior, 0x00FEu);
  // Ringed: no blocked or free neighbour. The frame blocks; the wanderer blocks.
  EXPECT_EQ(m.ringed, 0x00FEu | 1u << 8 | 1u << 10 | 1u << 11);
  EXPECT_EQ(MasksAtScalar(row, stride, 5).interior, 0x001Eu);
}

}  // namespace
}  // namespace kestrava
