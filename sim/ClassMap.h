#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LargePages.h"
#include "Legend.h"
#include "Raster.h"
#include "Rules.h"

namespace kestrava {

// One byte per pixel saying what the sweep needs to know about it, so the hot loop never
// compares colours. Codes are ordered so that each question is one range test.
namespace pixel_class {
inline constexpr std::uint8_t kInert = 0;         // any colour not in the legend: contested
inline constexpr std::uint8_t kFirstFaction = 1;  // faction k has code k, 1-20
inline constexpr std::uint8_t kLastFaction = 20;
// A code less kFirstFaction is at most this for a faction: one unsigned compare, as the vector
// forms test it.
inline constexpr std::uint8_t kFactionSpan = kLastFaction - kFirstFaction;
static_assert(kFactionSpan + 1 == kFactionCount);
inline constexpr std::uint8_t kSkip = 21;      // contested, never spreads
inline constexpr std::uint8_t kWanderer = 22;  // spreads (moves) and blocks
inline constexpr std::uint8_t kSea = 23;       // blocks
inline constexpr std::uint8_t kMountain = 24;  // blocks
inline constexpr std::uint8_t kOutside = 25;   // beyond the raster's edge: blocks
inline constexpr std::uint8_t kOpenLand = 26;  // free land
inline constexpr std::uint8_t kRoute = 27;     // free land
inline constexpr int kCount = 28;

constexpr bool IsFaction(std::uint8_t c) {
  return static_cast<std::uint8_t>(c - kFirstFaction) <= kFactionSpan;
}
constexpr bool Spreads(std::uint8_t c) { return IsFaction(c) || c == kWanderer; }
constexpr bool IsContested(std::uint8_t c) { return c <= kSkip; }
constexpr bool Blocks(std::uint8_t c) { return static_cast<std::uint8_t>(c - kWanderer) < 4; }
constexpr bool IsFree(std::uint8_t c) { return c >= kOpenLand; }
// Sea, mountain and the outside: cells that a sweep never writes.
constexpr bool IsFixed(std::uint8_t c) { return static_cast<std::uint8_t>(c - kSea) < 3; }

// The code of a legend entry.
constexpr std::uint8_t Of(const LegendEntry& e) {
  switch (e.kind) {
    case ColourClass::Sea:
      return kSea;
    case ColourClass::Mountain:
      return kMountain;
    case ColourClass::OpenLand:
      return kOpenLand;
    case ColourClass::Route:
      return kRoute;
    case ColourClass::Faction:
      return static_cast<std::uint8_t>(e.faction);
    case ColourClass::Wanderer:
      return kWanderer;
    case ColourClass::Skip:
      return kSkip;
    case ColourClass::Inert:
      break;
  }
  return kInert;
}

// The range tests above say what the legend's classes say, for every entry.
constexpr bool AgreesWithLegend() {
  for (const LegendEntry& e : kLegend) {
    const std::uint8_t c = Of(e);
    if (Blocks(c) != BlocksSpreads(e.kind) || IsFree(c) != IsFreeLand(e.kind) ||
        Spreads(c) != kestrava::Spreads(e.kind) ||
        IsFaction(c) != (e.kind == ColourClass::Faction) ||
        IsContested(c) != !(BlocksSpreads(e.kind) || IsFreeLand(e.kind)))
      return false;
  }
  return !Blocks(kInert) && !IsFree(kInert) && !Spreads(kInert) && IsContested(kInert) &&
         Blocks(kOutside) && !IsContested(kOutside) && IsFixed(kSea) && IsFixed(kMountain) &&
         IsFixed(kOutside) && !IsFixed(kWanderer) && !IsFixed(kOpenLand);
}
static_assert(AgreesWithLegend());
}  // namespace pixel_class

// The class of a colour given by its memory key.
std::uint8_t ClassOfKey(std::uint32_t key);

// The class bytes of a whole raster with a column of kOutside on each side and a row of it
// above and below: the class of pixel (x, y) lies at Cell(0, y)[x], and Cell(0, y)[-1] and
// [width] are kOutside. Beside each class byte, ToBlocked() bytes on in the same array, a
// byte whose bits say which of the eight neighbours block (NeighbourBit); only the wanderer's
// moves change it once built. Whoever writes the raster keeps the classes in step.
class ClassMap {
 public:
  // Bytes readable after the last row, so wide scans may run past a row's end.
  static constexpr std::size_t kTailSlack = 64;
  // The sweep takes a row's cells in blocks of this many.
  static constexpr int kBlockCells = 64;

  void Build(const Raster& raster);
  // Whether the map was built for a raster of this size.
  bool Fits(const Raster& raster) const {
    return raster.Width() == width_ && raster.Height() == height_;
  }

  std::ptrdiff_t Stride() const { return stride_; }
  std::uint8_t* Cell(int x, int y) { return bytes_.data() + 1 + (y + 1) * stride_ + x; }
  // Offset from a class byte to its blocked-neighbour byte.
  std::ptrdiff_t ToBlocked() const { return toBlocked_; }
  // Bit b % 64 of word b / 64 says whether block b of row y (the cells from kBlockCells * b
  // on) holds a cell that is not fixed (IsFixed): in no other block can a faction or the
  // wanderer ever stand.
  int BlockWords() const { return blockWords_; }
  const std::uint64_t* OpenBlocks(int y) const {
    return openBlocks_.data() + static_cast<std::size_t>(y) * blockWords_;
  }
  // Notes in the neighbours of `cell` whether it now blocks.
  void MarkBlocking(std::uint8_t* cell, bool blocks);
  // How many cells of each class rows 1 to height - 2, the ones a sweep visits, held when the
  // map was built.
  const std::array<std::int32_t, pixel_class::kCount>& SweptCounts() const { return sweptCounts_; }

 private:
  int width_ = -1;
  int height_ = -1;
  std::ptrdiff_t stride_ = 0;
  std::ptrdiff_t toBlocked_ = 0;
  // The class bytes, then the blocked-neighbour bytes: one array, so that stepping from one
  // to the other stays inside it.
  std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>> bytes_;
  int blockWords_ = 0;
  std::vector<std::uint64_t> openBlocks_;
  std::array<std::int32_t, pixel_class::kCount> sweptCounts_{};
};

}  // namespace kestrava
