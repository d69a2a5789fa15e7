// The large buffers ask the kernel for 2 MB pages, and behave as any others.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ClassMap.h"
#include "LargePages.h"
#include "Raster.h"

namespace kestrava {
namespace {

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kLargePagesHere = true;
#else
constexpr bool kLargePagesHere = false;
#endif

// The flags the kernel keeps for the mapping that holds `address` ("VmFlags:" of
// /proc/self/smaps), empty when none is found.
std::string FlagsOfMappingAt(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-' &&
        line.find(':') > line.find(' ')) {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

bool AsksForLargePages(const void* address) {
  const std::string flags = FlagsOfMappingAt(address);
  return flags.find(" hg") != std::string::npos;  // madvise(MADV_HUGEPAGE)
}

TEST(LargePages, TheRasterAndTheClassMapAskForThem) {
  if (!kLargePagesHere) GTEST_SKIP() << "plain memory on this build";
  Raster map(640, 512, Rgb{1, 2, 3});
  ClassMap classes;
  classes.Build(map);
  struct Buffer {
    const char* name;
    const void* first;
  };
  for (const Buffer b : {Buffer{"raster", map.Row(0)}, Buffer{"class map", classes.Cell(0, 0)}}) {
    SCOPED_TRACE(b.name);
    EXPECT_TRUE(AsksForLargePages(b.first)) << FlagsOfMappingAt(b.first);
  }
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(map.Row(0)) % (std::uintptr_t{2} << 20), 0u);
  // A small raster is plain memory.
  const Raster small(5, 3);
  EXPECT_FALSE(AsksForLargePages(small.Row(0))) << FlagsOfMappingAt(small.Row(0));
}

// Growing across the threshold, copying and moving keep every byte, in large memory and small.
TEST(LargePages, BuffersGrowCopyAndMoveLikeAnyOther) {
  std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>> bytes;
  for (std::size_t i = 0; i < 3 * kLargeFrom; ++i)
    bytes.push_back(static_cast<std::uint8_t>(i * 7));
  auto copy = bytes;
  const auto moved = std::move(copy);
  ASSERT_EQ(moved.size(), 3 * kLargeFrom);
  for (std::size_t i = 0; i < moved.size(); i += 4093)
    ASSERT_EQ(moved[i], static_cast<std::uint8_t>(i * 7)) << i;
  EXPECT_EQ(moved, bytes);
  bytes.resize(10);
  bytes.shrink_to_fit();  // from large memory to small
  EXPECT_EQ(bytes[9], 63);

  // A request too large to round up to whole pages is refused, not wrapped round. (Where
  // operator new serves it, AddressSanitizer would stop the program instead.)
  if (kLargePagesHere) {
    LargePageAllocator<std::uint8_t> allocator;
    EXPECT_THROW((void)allocator.allocate(static_cast<std::size_t>(-1) - 4096), std::bad_alloc);
  }

  Raster map(640, 512, Rgb{9, 8, 7});
  map.SetPixel(639, 511, Rgb{1, 2, 3});
  Raster again = map;
  EXPECT_EQ(again, map);
  again.SetPixel(0, 0, Rgb{4, 5, 6});
  EXPECT_NE(again, map);
}

}  // namespace
}  // namespace kestrava
