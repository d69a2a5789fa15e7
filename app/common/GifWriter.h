#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Colour.h"
#include "Files.h"
#include "Raster.h"

struct GifFileType;

namespace kestrava {

// An animated GIF of a run (kestrava-sim --gif, the window's recording): the raster at the
// start, every K generations and at the end, looping. Colours are exact: the palette holds
// every colour the game can show, fixed before the first generation, so a map that needs more
// than a GIF's 256 is refused before it runs. Each frame after the first stores only the
// rectangle that changed since the one before, its unchanged pixels transparent where the
// palette has room, and a scale of 2 or 3 repeats every pixel into a square, so edges stay
// sharp.
class GifWriter {
 public:
  // `start` is the first frame, the world at generation `startGeneration`; `alsoPainted` the
  // colours the game may paint that `start` lacks (the capital's under the favour, a replay's
  // strokes). IoError naming the file when the colours or the scaled size do not fit a GIF, or the
  // file cannot be opened.
  GifWriter(const std::string& path, const Raster& start, std::int64_t startGeneration,
            std::span<const Rgb> alsoPainted, std::int64_t every, int scale);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // After each generation: a frame when the generation is one of every K.
  void After(std::int64_t generation, const Raster& map);
  // The frame of the last generation if it was not one of every K, and the file's end.
  void Finish(std::int64_t generation, const Raster& map);

  // Hundredths of a second each frame is shown.
  static constexpr int kFrameDelay = 4;
  // The frames of a run from generation `start` to `end`: the first, one every K and the last.
  static std::int64_t FrameCount(std::int64_t start, std::int64_t end, std::int64_t every);

 private:
  // The rectangle of `map` that changed since the last frame, or the given one; `overTheLast`
  // leaves the pixels that did not change to the frame before.
  void Frame(const Raster& map);
  void Frame(const Raster& map, int left, int top, int width, int height, bool overTheLast);
  void Check(int status, const char* what);
  void Flush();

  AtomicFile file_;
  std::int64_t every_;
  int scale_;
  std::unordered_map<std::uint32_t, std::uint8_t> indexOf_;  // by packed colour
  int unchanged_ = -1;            // the palette's index for "as the frame before"; -1 when full
  Raster shown_;                  // what the frames so far add up to
  std::int64_t shownGeneration_;  // the generation of the last frame
  std::vector<std::uint8_t> pending_;  // bytes the encoder gave, not yet written
  std::vector<std::uint8_t> line_;     // one row of palette indices, scaled
  GifFileType* gif_ = nullptr;
};

}  // namespace kestrava
