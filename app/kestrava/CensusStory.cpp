#include "CensusStory.h"

#include <limits>

namespace kestrava {
namespace {

// A story's series has no set length: it grows by generations until it is cut.
constexpr std::int64_t kOpenEnded = std::numeric_limits<std::int64_t>::max();

void PutVarint(std::vector<std::uint8_t>& bytes, std::int32_t difference) {
  auto zigzag =
      (static_cast<std::uint32_t>(difference) << 1) ^ static_cast<std::uint32_t>(difference >> 31);
  while (zigzag >= 0x80) {
    bytes.push_back(static_cast<std::uint8_t>(zigzag | 0x80));
    zigzag >>= 7;
  }
  bytes.push_back(static_cast<std::uint8_t>(zigzag));
}

std::int32_t GetVarint(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  std::uint32_t zigzag = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t b = bytes[at++];
    zigzag |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  return static_cast<std::int32_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
}

}  // namespace

CensusStory::CensusStory() : series_(kOpenEnded, kPlotColumns) {}

void CensusStory::Follow(const History& history, const World& world) {
  if (history.Cuts() != cutsSeen_) {
    cutsSeen_ = history.Cuts();
    const std::int64_t cut = history.LastCutAt();
    if (history.Start() != historyStart_) {
      historyStart_ = history.Start();
      Begin(history.Start());
    } else if (cut < start_) {
      Begin(cut);  // before what the story holds (one that began after an adopted start)
    } else if (cut < End()) {
      CutAfter(cut);
    }
  }
  const std::int64_t g = world.Generation();
  if (g == End() + 1 && g == history.End()) {
    Append(world.LatestCensus());
  } else if (g > End() + 1 && g == history.End()) {
    // Generations the story was not told of (an adopted save's, which were never run here,
    // or a failed one) leave a gap it cannot fill: it goes on from here, with this
    // generation's counts where they are known (not at an adopted end no rebuild has reached).
    if (history.CensusKnown()) {
      Begin(g - 1);
      Append(world.LatestCensus());
    } else {
      Begin(g);
    }
  }
}

void CensusStory::Begin(std::int64_t start) {
  start_ = start;
  count_ = 0;
  last_ = {};
  bytes_.clear();
  blocks_.clear();
  series_ = CensusSeries(kOpenEnded, kPlotColumns);
}

void CensusStory::Append(const Census& census) {
  if (count_ % kBlock == 0) blocks_.push_back({bytes_.size(), last_});
  for (std::size_t k = 0; k < census.size(); ++k) {
    // Counts are at most a raster's pixels, so their difference fits.
    PutVarint(bytes_, census[k] - last_[k]);
  }
  last_ = census;
  ++count_;
  series_.Add(count_, census);
}

template <class Each>
std::size_t CensusStory::Decode(std::size_t block, Each each) const {
  Census counts = blocks_[block].before;
  std::size_t at = blocks_[block].offset;
  const auto first = static_cast<std::int64_t>(block) * kBlock + 1;
  const std::int64_t last = std::min(count_, first + kBlock - 1);
  for (std::int64_t i = first; i <= last; ++i) {
    for (std::int32_t& c : counts) c += GetVarint(bytes_, at);
    if (!each(i, counts)) break;
  }
  return at;
}

Census CensusStory::At(std::int64_t g) const {
  const std::int64_t index = g - start_;
  if (index < 1 || index > count_) return {};
  Census found{};
  Decode(static_cast<std::size_t>((index - 1) / kBlock), [&](std::int64_t i, const Census& c) {
    if (i < index) return true;
    found = c;
    return false;
  });
  return found;
}

void CensusStory::CutAfter(std::int64_t g) {
  const std::int64_t kept = std::max<std::int64_t>(g - start_, 0);
  if (kept >= count_) return;
  if (kept == 0) {
    Begin(start_);
    return;
  }
  const auto block = static_cast<std::size_t>((kept - 1) / kBlock);
  const std::size_t end = Decode(block, [&](std::int64_t i, const Census& c) {
    last_ = c;
    return i < kept;
  });
  bytes_.resize(end);
  blocks_.resize(block + 1);
  count_ = kept;
  // The series folded again from the start, as a run to here folds it.
  series_ = CensusSeries(kOpenEnded, kPlotColumns);
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    Decode(b, [&](std::int64_t i, const Census& c) {
      series_.Add(i, c);
      return true;
    });
  }
}

std::size_t CensusStory::Bytes() const {
  return bytes_.capacity() + blocks_.capacity() * sizeof(BlockStart) +
         series_.Columns().capacity() * sizeof(CensusSeries::Column);
}

}  // namespace kestrava
