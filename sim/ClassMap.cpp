#include "ClassMap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Legend.h"

namespace kestrava {
namespace {

// A perfect hash of the legend's colours into 128 slots: (key * multiplier) >> 25.
constexpr int kSlotBits = 7;
constexpr int kSlots = 1 << kSlotBits;

struct ColourTable {
  std::uint32_t multiplier = 0;
  std::array<std::uint32_t, kSlots> keys{};  // 0xFFFFFFFF: empty, never a 24-bit key
  std::array<std::uint8_t, kSlots> classes{};
};

constexpr int Slot(std::uint32_t key, std::uint32_t multiplier) {
  return static_cast<int>((key * multiplier) >> (32 - kSlotBits));
}

// Tries odd multipliers until the legend's colours land in distinct slots.
constexpr ColourTable MakeColourTable() {
  std::uint32_t candidate = 0x9E3779B1u;
  for (;;) {
    ColourTable t;
    t.multiplier = candidate | 1u;
    t.keys.fill(0xFFFFFFFFu);
    bool clash = false;
    for (const LegendEntry& e : kLegend) {
      const int s = Slot(MemoryKey(e.colour), t.multiplier);
      if (t.keys[s] != 0xFFFFFFFFu) clash = true;
      t.keys[s] = MemoryKey(e.colour);
      t.classes[s] = pixel_class::Of(e);
    }
    if (!clash) return t;
    candidate = candidate * 1664525u + 1013904223u;
  }
}

constexpr ColourTable kColourTable = MakeColourTable();

static_assert(kColourTable.classes[Slot(MemoryKey(kSea), kColourTable.multiplier)] ==
              pixel_class::kSea);

// The MemoryKey of the pixel whose bytes start at `p`.
std::uint32_t KeyAt(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

// All but the raster's last pixel may be read as four bytes and masked.
std::uint32_t KeyAtWide(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v & 0xFFFFFFu;
}

}  // namespace

std::uint8_t ClassOfKey(std::uint32_t key) {
  const int s = Slot(key, kColourTable.multiplier);
  return kColourTable.keys[s] == key ? kColourTable.classes[s] : pixel_class::kInert;
}

void ClassMap::Build(const Raster& raster) {
  const int width = raster.Width();
  const int height = raster.Height();
  width_ = width;
  height_ = height;
  stride_ = width + 2;
  const std::size_t half = static_cast<std::size_t>(stride_) * (height + 2) + kTailSlack;
  toBlocked_ = static_cast<std::ptrdiff_t>(half);
  bytes_.assign(half, pixel_class::kOutside);
  bytes_.resize(2 * half, 0);
  sweptCounts_.fill(0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = Cell(0, y);
    const std::uint8_t* in = raster.Row(y);
    std::uint32_t lastKey = 0xFFFFFFFFu;
    std::uint8_t lastClass = pixel_class::kInert;
    const bool lastRow = y == height - 1;
    // The cells of a run of one colour are counted when it ends.
    const bool swept = y >= 1 && y <= height - 2;
    int runStart = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t key =
          lastRow && x == width - 1 ? KeyAt(in + 3 * x) : KeyAtWide(in + 3 * x);
      // Neighbouring pixels mostly share a colour: sea, and the factions' heartlands.
      if (key != lastKey) {
        if (swept) sweptCounts_[lastClass] += x - runStart;
        runStart = x;
        lastKey = key;
        lastClass = ClassOfKey(key);
      }
      out[x] = lastClass;
    }
    if (swept) sweptCounts_[lastClass] += width - runStart;
  }
  const int blocks = (width + kBlockCells - 1) / kBlockCells;
  blockWords_ = (blocks + 63) / 64;
  openBlocks_.assign(static_cast<std::size_t>(blockWords_) * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* const cells = Cell(0, y);
    std::uint64_t* const words = openBlocks_.data() + static_cast<std::size_t>(y) * blockWords_;
    for (int block = 0; block < blocks; ++block) {
      const std::uint8_t* const first = cells + block * kBlockCells;
      const int count = std::min(kBlockCells, width - block * kBlockCells);
      // An OR of compares, which the compiler does sixteen cells at a time.
      unsigned open = 0;
      if (count == kBlockCells) {
        for (int i = 0; i < kBlockCells; ++i) open |= unsigned{!pixel_class::IsFixed(first[i])};
      } else {
        for (int i = 0; i < count; ++i) open |= unsigned{!pixel_class::IsFixed(first[i])};
      }
      if (open != 0) words[block / 64] |= std::uint64_t{1} << (block % 64);
    }
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* const cells = Cell(0, y);
    std::uint8_t* const blocked = cells + ToBlocked();
    for (int d = 0; d < kDirections; ++d) {
      if (d == kCentre) continue;
      const std::uint8_t* neighbour = cells + RowOffset(d) * stride_ + ColumnOffset(d);
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << NeighbourBit(d));
      for (int x = 0; x < width; ++x) {
        const std::uint8_t allIfBlocks =
            static_cast<std::uint8_t>(0 - pixel_class::Blocks(neighbour[x]));
        blocked[x] = static_cast<std::uint8_t>(blocked[x] | (allIfBlocks & bit));
      }
    }
  }
}

void ClassMap::MarkBlocking(std::uint8_t* cell, bool blocks) {
  std::uint8_t* const blocked = cell + ToBlocked();
  for (int d = 0; d < kDirections; ++d) {
    if (d == kCentre) continue;
    // The neighbour that sees `cell` in direction d.
    std::uint8_t& of = blocked[-(RowOffset(d) * stride_ + ColumnOffset(d))];
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << NeighbourBit(d));
    of = blocks ? static_cast<std::uint8_t>(of | bit) : static_cast<std::uint8_t>(of & ~bit);
  }
}

}  // namespace kestrava
