#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "History.h"
#include "Raster.h"
#include "RunState.h"
#include "World.h"

namespace kestrava {

// A save's story, in a PNG chunk of its own beside the picture and the run state: where the
// game began and every change made on the way, enough to play it again from its first
// generation. Ancillary, private and not safe to copy, as it tells how this very picture came
// to be: viewers and earlier builds pass over it.
inline constexpr const char* kHistoryChunkType = "hiST";
inline constexpr int kHistoryFormatVersion = 1;

// After every generation that is a multiple of this, the history notes the generator and a
// CRC of the raster, so that a replay that goes astray can say where: 8 bytes per thousand
// generations, and a CRC of the raster takes well under a millisecond.
inline constexpr std::int64_t kHistoryMarkSpacing = 1000;

// The most a history may hold once inflated: far more than a long game with many strokes
// needs, and a bound on what a damaged or hostile chunk can make a reader allocate.
inline constexpr std::size_t kMaxHistoryBytes = std::size_t{64} << 20;

// A raster named by its sides and the CRC-32 of its bytes.
struct RasterFingerprint {
  int width = 0;
  int height = 0;
  std::uint32_t crc = 0;

  friend bool operator==(const RasterFingerprint&, const RasterFingerprint&) = default;
};
RasterFingerprint FingerprintOf(const Raster& map);

// The world after generation `generation` was swept, before the changes made then.
struct HistoryMark {
  std::int64_t generation = 0;
  std::uint32_t generator = 0;
  std::uint32_t rasterCrc = 0;

  friend bool operator==(const HistoryMark&, const HistoryMark&) = default;
};
HistoryMark MarkOf(const World& world);

struct SavedHistory {
  // The starting raster, or, when the game began on the program's own world map, that map's
  // fingerprint and no raster: each program holds the map's bytes itself.
  Raster startMap;
  std::optional<RasterFingerprint> builtInMap;
  RunState startState;
  std::vector<RecordedChange> changes;  // by generation
  std::vector<HistoryMark> marks;       // by generation, each after the start

  friend bool operator==(const SavedHistory&, const SavedHistory&) = default;
};

// A history chunk that cannot be used. `newer` tells a later format from a damaged one.
class HistoryChunkError : public std::runtime_error {
 public:
  HistoryChunkError(const std::string& message, bool newer)
      : std::runtime_error(message), newer_(newer) {}
  bool Newer() const { return newer_; }

 private:
  bool newer_;
};

// The chunk's data: the format version as a count, then a zlib stream of the rest. A history
// that would inflate past kMaxHistoryBytes is a HistoryChunkError, so no program writes a
// chunk that it would refuse to read.
std::vector<std::uint8_t> EncodeHistoryChunk(const SavedHistory& history);

// Reads a chunk written by EncodeHistoryChunk for a save of a `width` x `height` picture whose
// state is at generation `end`: its raster must have those sides, and its changes and marks
// must lie between its start and `end`. Anything else is a HistoryChunkError.
SavedHistory DecodeHistoryChunk(std::span<const std::uint8_t> data, int width, int height,
                                std::int64_t end);

}  // namespace kestrava
