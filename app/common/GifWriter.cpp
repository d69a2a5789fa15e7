/*
 * Builds an animated GIF frame by frame and writes it through an AtomicFile, so nothing appears
 * under the target name until Finish commits it. The constructor fixes one palette for the whole
 * run, opens the giflib encoder and stores the first frame; After and Finish then add frames that
 * hold just the rectangle differing from `shown_`. Encoded bytes go from giflib through Collect
 * into `pending_`, and Flush hands them to the file once a frame is complete. Finish closes the
 * encoder, so it must be the last call, after which no frame can be added.
 */
#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kestrava {
namespace {

constexpr std::size_t kPaletteSize = 256;
constexpr int kMaxGifSide = 65535;

// Called by giflib with the bytes it encoded; they wait in `pending_` until the frame is done,
// as nothing may be thrown through giflib's C frames.
int Collect(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* pending = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  try {
    pending->insert(pending->end(), bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    // A count short of `length` is how giflib is told that a write failed; it turns that into an
    // error status, which the caller can throw from C++ code.
    return 0;
  }
  return length;
}

// The rectangle of pixels where two rasters of one size differ; empty when they do not.
struct Rectangle {
  int x = 0, y = 0, width = 0, height = 0;
};

// Both rasters must have the same size, as one's bounds are used for both. Rows that match as a
// whole are skipped, and in the others the search stops at the edges found so far, so a row can
// only widen the result. Differences at (5, 1) and (2, 3) give left 2, right 5, top 1, bottom 3,
// hence {2, 1, 4, 3}.
Rectangle Changed(const Raster& before, const Raster& after) {
  int top = -1, bottom = -1, left = after.Width(), right = -1;
  const std::size_t rowBytes = after.RowBytes();
  for (int y = 0; y < after.Height(); ++y) {
    const std::uint8_t* a = before.Row(y);
    const std::uint8_t* b = after.Row(y);
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    for (int x = 0; x < left; ++x) {
      if (std::memcmp(a + 3 * x, b + 3 * x, 3) != 0) {
        left = x;
        break;
      }
    }
    for (int x = after.Width() - 1; x > right; --x) {
      if (std::memcmp(a + 3 * x, b + 3 * x, 3) != 0) {
        right = x;
        break;
      }
    }
  }
  if (top < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

GifWriter::GifWriter(const std::string& path, const Raster& start, std::int64_t startGeneration,
                     std::span<const Rgb> alsoPainted, std::int64_t every, int scale)
    : file_(path), every_(every), scale_(scale), shown_(start), shownGeneration_(startGeneration) {
  if (start.Empty()) throw IoError(path + ": an empty map makes no animation");
  // The limit is divided by the scale, not the side multiplied by it, so the test cannot overflow.
  // At scale 3 a side may have 65535 / 3 = 21845 pixels. `scale` must be at least 1.
  if (start.Width() > kMaxGifSide / scale || start.Height() > kMaxGifSide / scale)
    throw IoError(path + ": a GIF is " + std::to_string(kMaxGifSide) + " pixels a side at most; " +
                  "the map of " + std::to_string(start.Width()) + " x " +
                  std::to_string(start.Height()) + " at scale " + std::to_string(scale) +
                  " is larger");
  std::vector<std::uint32_t> colours;
  for (int y = 0; y < start.Height(); ++y)
    for (int x = 0; x < start.Width(); ++x) colours.push_back(Packed(start.Pixel(x, y)));
  for (const Rgb c : alsoPainted) colours.push_back(Packed(c));
  // Sorting brings equal colours together for `unique`, so the size tested below counts distinct
  // colours.
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  if (colours.size() > kPaletteSize)
    throw IoError(path + ": the game shows " + std::to_string(colours.size()) +
                  " colours, more than the " + std::to_string(kPaletteSize) +
                  " a GIF's palette holds; nothing was run");

  // With room in the palette, one more entry stands for "as the frame before", so that what
  // stayed inside a frame's rectangle costs next to nothing.
  if (colours.size() < kPaletteSize) unchanged_ = static_cast<int>(colours.size());
  const std::size_t entries = colours.size() + (unchanged_ >= 0 ? 1 : 0);
  // giflib takes colour maps only in powers of two. Five colours and the unchanged entry make 6,
  // so `bits` becomes 3 and the map has 8 entries, the last two unused.
  int bits = 1;
  while ((std::size_t{1} << bits) < entries) ++bits;
  ColorMapObject* palette = GifMakeMapObject(1 << bits, nullptr);
  if (!palette) throw std::bad_alloc();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb c = Unpacked(colours[i]);
    palette->Colors[i] = GifColorType{c.r, c.g, c.b};
    indexOf_.emplace(colours[i], static_cast<std::uint8_t>(i));
  }
  int error = 0;
  // giflib keeps the address of `pending_` as its user data, so the vector must stay where it is
  // while the encoder is open; the deleted copy operations help to keep it there.
  gif_ = EGifOpen(&pending_, Collect, &error);
  if (!gif_) {
    GifFreeMapObject(palette);
    throw IoError(path + ": " + GifErrorString(error));
  }
  // Selects GIF89a, the version that defines the loop and frame-delay extensions used below.
  EGifSetGifVersion(gif_, true);
  const int status =
      EGifPutScreenDesc(gif_, start.Width() * scale, start.Height() * scale, 8, 0, palette);
  // giflib has made its own copy of the map by now, so ours is freed before Check, which may
  // throw.
  GifFreeMapObject(palette);
  Check(status, "the screen");
  // Loops for ever.
  static const GifByteType kLoop[3] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE), "the loop");
  Check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"), "the loop");
  Check(EGifPutExtensionBlock(gif_, 3, kLoop), "the loop");
  Check(EGifPutExtensionTrailer(gif_), "the loop");
  // `shown_` already equals `start`, so with `overTheLast` true each pixel would be stored as
  // transparent with no earlier frame beneath it.
  Frame(start, 0, 0, start.Width(), start.Height(), false);
}

GifWriter::~GifWriter() {
  // Unfinished: the file is never committed, so the trailer this writes goes nowhere.
  if (gif_) EGifCloseFile(gif_, nullptr);
}

void GifWriter::Check(int status, const char* what) {
  if (status == GIF_OK) return;
  throw IoError(file_.Target() + ": cannot encode " + what + ": " + GifErrorString(gif_->Error));
}

void GifWriter::After(std::int64_t generation, const Raster& map) {
  // Multiples of the absolute generation count, not steps from the start: a run from 7 with
  // `every_` 10 gets frames at 10, 20 and so on.
  if (generation % every_ != 0) return;
  Frame(map);
  shownGeneration_ = generation;
}

void GifWriter::Finish(std::int64_t generation, const Raster& map) {
  // When After has just stored this generation, or the run never moved past its start, a second
  // identical frame is avoided.
  if (generation != shownGeneration_) Frame(map);
  int error = 0;
  const int status = EGifCloseFile(gif_, &error);
  // Cleared before the status is tested, so that after a throw the destructor does not close the
  // same encoder again.
  gif_ = nullptr;
  if (status != GIF_OK) throw IoError(file_.Target() + ": " + GifErrorString(error));
  // Closing appended the GIF trailer to `pending_`; it must reach the file before Commit.
  Flush();
  file_.Commit();
}

void GifWriter::Frame(const Raster& map) {
  Rectangle r = Changed(shown_, map);
  // A frame with nothing new still takes its turn on the screen: one pixel, as it was.
  if (r.width == 0) r = {0, 0, 1, 1};
  Frame(map, r.x, r.y, r.width, r.height, unchanged_ >= 0);
}

void GifWriter::Frame(const Raster& map, int left, int top, int width, int height,
                      bool overTheLast) {
  const Rectangle r{left, top, width, height};

  // DISPOSE_DO_NOT leaves the earlier picture on the screen. Partial rectangles and transparent
  // pixels both rely on it.
  const GraphicsControlBlock control{DISPOSE_DO_NOT, false, kFrameDelay,
                                     overTheLast ? unchanged_ : NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  const auto extensionBytes = EGifGCBToExtension(&control, extension);
  Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionBytes), extension),
        "a frame");
  Check(EGifPutImageDesc(gif_, r.x * scale_, r.y * scale_, r.width * scale_, r.height * scale_,
                         false, nullptr),
        "a frame");
  line_.resize(static_cast<std::size_t>(r.width * scale_));
  std::uint8_t* const indices = line_.data();
  for (int y = r.y; y < r.y + r.height; ++y) {
    const std::uint8_t* p = map.Row(y) + 3 * r.x;
    const std::uint8_t* before = shown_.Row(y) + 3 * r.x;
    std::uint32_t lastColour = ~0u;
    std::uint8_t index = 0;
    for (int x = 0; x < r.width; ++x, p += 3, before += 3) {
      if (overTheLast && p[0] == before[0] && p[1] == before[1] && p[2] == before[2]) {
        indices[x] = static_cast<std::uint8_t>(unchanged_);
        continue;
      }
      const std::uint32_t colour = Packed(Rgb{p[2], p[1], p[0]});
      // A run of one colour needs a single lookup. Transparent pixels leave the remembered colour
      // alone, so a run continues across them.
      if (colour != lastColour) {
        const auto found = indexOf_.find(colour);
        if (found == indexOf_.end())
          throw IoError(file_.Target() + ": a colour outside the palette fixed at the start");
        index = found->second;
        lastColour = colour;
      }
      indices[x] = index;
    }
    // Scaled, each index repeated, from the right so that none is overwritten before it is read.
    for (int x = r.width - 1; x >= 0 && scale_ > 1; --x)
      std::fill_n(indices + x * scale_, scale_, indices[x]);
    for (int repeat = 0; repeat < scale_; ++repeat)
      Check(EGifPutLine(gif_, line_.data(), static_cast<int>(line_.size())), "a frame");
  }
  // Done after the whole rectangle is encoded, as the loop above compares with the old pixels.
  // Copying the rectangle is enough, because outside it the two rasters already agree.
  for (int y = r.y; y < r.y + r.height; ++y)
    std::memcpy(shown_.Row(y) + 3 * r.x, map.Row(y) + 3 * r.x,
                3 * static_cast<std::size_t>(r.width));
  Flush();
}

std::int64_t GifWriter::FrameCount(std::int64_t start, std::int64_t end, std::int64_t every) {
  if (end == start) return 1;
  // Counts the multiples of `every` after `start` up to `end`, plus the first frame and an odd
  // last one. From 7 to 25 by 10: 1 + 2 - 0 + 1 = 4, the frames at 7, 10, 20 and 25.
  return 1 + end / every - start / every + (end % every != 0 ? 1 : 0);
}

void GifWriter::Flush() {
  file_.Write(pending_);
  pending_.clear();
}

}  // namespace kestrava
