// The page's way into the rules core: a World and the pictures, behind plain C functions that
// JavaScript calls with numbers and pointers into the module's memory. A call that fails
// returns 0 (or null) and leaves its reason in kestrava_error().
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bmp.h"
#include "DigitGrouping.h"
#include "FactionControls.h"
#include "ImageFormat.h"
#include "Legend.h"
#include "MapSize.h"
#include "PngPixels.h"
#include "PngRows.h"
#include "Random.h"
#include "Raster.h"
#include "RunState.h"
#include "SaveState.h"
#include "World.h"

namespace {

using kestrava::Raster;
using kestrava::RunState;

std::string lastError;
bool lastStateFault = false;  // the last PNG refused was a save with a bad state chunk
std::string lastText;         // what the last call that gives back text gave; valid until the next

// The world with what the page shows of it: the census of the last census generation.
struct PageWorld {
  kestrava::World world;
  kestrava::Census shownCensus{};
  bool censusShown = false;
};

template <typename F>
auto Guarded(F&& f, decltype(f()) failed) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    lastError = "there is not enough memory for it";
  } catch (const std::exception& e) {
    lastError = e.what();
  } catch (...) {
    lastError = "unknown failure";
  }
  return failed;
}

const char* Text(std::string text) {
  lastText = std::move(text);
  return lastText.c_str();
}

// Rows of blue, green, red as the canvas's red, green, blue, alpha; one colour may be clear.
void ToRgba(const Raster& raster, std::vector<std::uint8_t>& rgba, bool keyed,
            kestrava::Rgb clear) {
  rgba.resize(static_cast<std::size_t>(raster.Width()) * raster.Height() * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < raster.Height(); ++y) {
    const std::uint8_t* in = raster.Row(y);
    for (int x = 0; x < raster.Width(); ++x, in += 3, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = keyed && in[2] == clear.r && in[1] == clear.g && in[0] == clear.b ? 0 : 255;
    }
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* kestrava_error() { return lastError.c_str(); }

// The factions, k from 1 to kestrava_faction_count().
EMSCRIPTEN_KEEPALIVE int kestrava_faction_count() { return kestrava::kFactionCount; }
EMSCRIPTEN_KEEPALIVE const char* kestrava_faction_caption(int k) {
  return Text(std::string(kestrava::kFactions[k - 1].caption));
}
EMSCRIPTEN_KEEPALIVE std::uint32_t kestrava_faction_colour(int k) {
  return kestrava::Packed(kestrava::kFactions[k - 1].colour);
}
EMSCRIPTEN_KEEPALIVE const char* kestrava_faction_check_box(int k) {
  return Text(std::string(kFactionControls[k - 1].checkBox));
}
EMSCRIPTEN_KEEPALIVE const char* kestrava_faction_census_box(int k) {
  return Text(std::string(kFactionControls[k - 1].censusBox));
}
EMSCRIPTEN_KEEPALIVE int kestrava_map_width() { return kestrava::kMapWidth; }
EMSCRIPTEN_KEEPALIVE int kestrava_map_height() { return kestrava::kMapHeight; }

EMSCRIPTEN_KEEPALIVE const char* kestrava_group_digits(double count, const char* separator) {
  return Text(kestrava::GroupDigits(static_cast<std::int64_t>(count), separator));
}

EMSCRIPTEN_KEEPALIVE std::uint32_t kestrava_clock_seed() {
  return kestrava::RandomSource::ClockSeed();
}

// What a file's first bytes say: 1 BMP, 2 PNG, 0 neither, with the reason it is refused.
EMSCRIPTEN_KEEPALIVE int kestrava_picture_format(const std::uint8_t* bytes, std::size_t size,
                                                 const char* source) {
  const std::span<const std::uint8_t> head(bytes, size);
  const auto format = kestrava::FormatOfBytes(head);
  if (format == kestrava::ImageFormat::Bmp) return 1;
  if (format == kestrava::ImageFormat::Png) return 2;
  const std::string name = source;
  if (auto lossy = kestrava::LossyFormatOfBytes(head)) {
    lastError = name + ": " + kestrava::LossyRefusal(*lossy);
  } else if (auto lossyName = kestrava::LossyFormatOfName(name)) {
    lastError = name + ": " + kestrava::LossyRefusal(*lossyName);
  } else {
    lastError = name + ": not a BMP or PNG file";
  }
  return 0;
}

// Rasters: read from a BMP, or made empty for the page's own PNG reader to fill.
EMSCRIPTEN_KEEPALIVE Raster* kestrava_raster_from_bmp(const std::uint8_t* bytes, std::size_t size,
                                                      const char* source) {
  return Guarded([&] { return new Raster(kestrava::ReadBmp(std::span(bytes, size), source)); },
                 nullptr);
}
EMSCRIPTEN_KEEPALIVE Raster* kestrava_raster_new(int width, int height) {
  return Guarded([&] { return new Raster(width, height); }, nullptr);
}
EMSCRIPTEN_KEEPALIVE void kestrava_raster_delete(Raster* raster) { delete raster; }
EMSCRIPTEN_KEEPALIVE int kestrava_raster_width(const Raster* raster) { return raster->Width(); }
EMSCRIPTEN_KEEPALIVE int kestrava_raster_height(const Raster* raster) { return raster->Height(); }
// Rows top-down and unpadded, blue, green, red.
EMSCRIPTEN_KEEPALIVE std::uint8_t* kestrava_raster_bytes(Raster* raster) {
  return raster->Height() > 0 ? raster->Row(0) : nullptr;
}
// A picture as the canvas takes it, `clear` (packed; above 0xFFFFFF for none) transparent.
// The pixels stay valid until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kestrava_raster_rgba(const Raster* raster,
                                                              std::uint32_t clear) {
  static std::vector<std::uint8_t> rgba;
  ToRgba(*raster, rgba, clear <= 0xFFFFFF, kestrava::Unpacked(clear));
  return rgba.data();
}

// Run states: parsed from a save's text, or a fresh start.
EMSCRIPTEN_KEEPALIVE RunState* kestrava_state_parse(const char* text) {
  return Guarded([&] { return new RunState(kestrava::ParseRunState(text)); }, nullptr);
}
// `doubled` has bit k - 1 set for each faction k that spreads twice.
EMSCRIPTEN_KEEPALIVE RunState* kestrava_state_new(std::uint32_t seed, std::uint32_t doubled,
                                                  int favour) {
  auto* state = new RunState{seed, 0, 0, {}};
  for (int k = 0; k < kestrava::kFactionCount; ++k)
    state->switches.doubleMove[k] = doubled >> k & 1;
  state->switches.favour = favour != 0;
  return state;
}
EMSCRIPTEN_KEEPALIVE RunState* kestrava_state_copy(const RunState* state) {
  return new RunState(*state);
}
EMSCRIPTEN_KEEPALIVE void kestrava_state_delete(RunState* state) { delete state; }
EMSCRIPTEN_KEEPALIVE std::uint32_t kestrava_state_generator(const RunState* s) {
  return s->generator;
}
EMSCRIPTEN_KEEPALIVE std::uint32_t kestrava_state_doubled(const RunState* s) {
  std::uint32_t doubled = 0;
  for (int k = 0; k < kestrava::kFactionCount; ++k)
    doubled |= std::uint32_t{s->switches.doubleMove[k]} << k;
  return doubled;
}
EMSCRIPTEN_KEEPALIVE int kestrava_state_favour(const RunState* s) { return s->switches.favour; }

// The world.
EMSCRIPTEN_KEEPALIVE PageWorld* kestrava_world_new() {
  return Guarded([] { return new PageWorld; }, nullptr);
}
EMSCRIPTEN_KEEPALIVE void kestrava_world_delete(PageWorld* w) { delete w; }

// A copy of `map` and `state` in the world's place; on a refusal the world stays as it was.
EMSCRIPTEN_KEEPALIVE int kestrava_world_replace(PageWorld* w, const Raster* map,
                                                const RunState* state) {
  return Guarded(
      [&] {
        w->world.Replace(*map, *state);
        w->censusShown = false;
        w->shownCensus = {};
        return 1;
      },
      0);
}

// Runs `count` generations; gives back how many of them were the census's.
EMSCRIPTEN_KEEPALIVE int kestrava_world_step(PageWorld* w, int count) {
  return Guarded(
      [&] {
        int censuses = 0;
        for (int i = 0; i < count; ++i) {
          if (w->world.Step()) {
            w->shownCensus = w->world.LatestCensus();
            w->censusShown = true;
            ++censuses;
          }
        }
        return censuses;
      },
      -1);
}

EMSCRIPTEN_KEEPALIVE void kestrava_world_set_switches(PageWorld* w, std::uint32_t doubled,
                                                      int favour) {
  kestrava::Switches switches;
  for (int k = 0; k < kestrava::kFactionCount; ++k) switches.doubleMove[k] = doubled >> k & 1;
  switches.favour = favour != 0;
  w->world.SetSwitches(switches);
}

EMSCRIPTEN_KEEPALIVE double kestrava_world_generation(const PageWorld* w) {
  return static_cast<double>(w->world.Generation());
}
EMSCRIPTEN_KEEPALIVE int kestrava_world_width(const PageWorld* w) { return w->world.Map().Width(); }
EMSCRIPTEN_KEEPALIVE int kestrava_world_height(const PageWorld* w) {
  return w->world.Map().Height();
}
EMSCRIPTEN_KEEPALIVE const Raster* kestrava_world_map(const PageWorld* w) {
  return &w->world.Map();
}
// Twenty counts of the last census generation, or null before the first.
EMSCRIPTEN_KEEPALIVE const std::int32_t* kestrava_world_census(const PageWorld* w) {
  return w->censusShown ? w->shownCensus.data() : nullptr;
}
// The state a save keeps, as its text chunk holds it.
EMSCRIPTEN_KEEPALIVE const char* kestrava_world_state_text(const PageWorld* w) {
  return Text(kestrava::RunStateText(w->world.State()));
}
EMSCRIPTEN_KEEPALIVE RunState* kestrava_world_state(const PageWorld* w) {
  return new RunState(w->world.State());
}

// Opening a PNG or a save: the chunks, then (after the page inflates the image data) the pixels.
struct PngReading {
  kestrava::web::PngLayout layout;
  std::vector<std::uint8_t> zlibStream;
  std::unique_ptr<RunState> state;  // a save's
  std::string source;
};

// `withState` reads a save's state too; a fault in it is told apart (kestrava_png_state_fault)
// because the picture alone may still open.
EMSCRIPTEN_KEEPALIVE PngReading* kestrava_png_open(const std::uint8_t* bytes, std::size_t size,
                                                   const char* source, int withState) {
  lastStateFault = false;
  return Guarded(
      [&] {
        auto reading = std::make_unique<PngReading>();
        reading->source = source;
        const std::span<const std::uint8_t> png(bytes, size);
        if (withState) {
          try {
            if (auto state = kestrava::ReadSaveState(png, source))
              reading->state = std::make_unique<RunState>(*state);
          } catch (const kestrava::SaveStateError&) {
            lastStateFault = true;
            throw;
          }
        }
        reading->layout = kestrava::web::ReadPngLayout(png, source, reading->zlibStream);
        return reading.release();
      },
      nullptr);
}
EMSCRIPTEN_KEEPALIVE int kestrava_png_state_fault() { return lastStateFault; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kestrava_png_zlib(const PngReading* r) {
  return r->zlibStream.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t kestrava_png_zlib_size(const PngReading* r) {
  return r->zlibStream.size();
}
// The state a save carried, or null for a plain picture; the reading keeps it.
// What the image data inflates to: every pass's rows with their filter bytes.
EMSCRIPTEN_KEEPALIVE double kestrava_png_inflated_size(const PngReading* r) {
  return static_cast<double>(kestrava::web::InflatedSize(r->layout));
}
EMSCRIPTEN_KEEPALIVE const RunState* kestrava_png_state(const PngReading* r) {
  return r->state.get();
}
EMSCRIPTEN_KEEPALIVE Raster* kestrava_png_pixels(const PngReading* r, const std::uint8_t* inflated,
                                                 std::size_t size) {
  return Guarded(
      [&] {
        return new Raster(
            kestrava::web::PngPixels(r->layout, std::span(inflated, size), r->source));
      },
      nullptr);
}
EMSCRIPTEN_KEEPALIVE void kestrava_png_delete(PngReading* r) { delete r; }

// Saving: the world's pixels and state are taken at once, the rows deflated by the page, then
// put in a PNG with the state's chunk, as the programs write a save.
struct Saving {
  Raster map;
  RunState state;
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> file;
};

EMSCRIPTEN_KEEPALIVE Saving* kestrava_save_begin(const PageWorld* w) {
  return Guarded(
      [&] {
        if (w->world.Map().Empty()) throw std::runtime_error("there is no map to save");
        auto* saving = new Saving{w->world.Map(), w->world.State(), {}, {}};
        saving->rows = kestrava::PngFilteredRows(saving->map);
        return saving;
      },
      nullptr);
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kestrava_save_rows(const Saving* s) {
  return s->rows.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t kestrava_save_rows_size(const Saving* s) { return s->rows.size(); }
EMSCRIPTEN_KEEPALIVE std::size_t kestrava_save_finish(Saving* s, const std::uint8_t* zlib,
                                                      std::size_t size) {
  s->file =
      kestrava::web::PngFile(s->map, kestrava::RunStateChunkData(s->state), std::span(zlib, size));
  return s->file.size();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kestrava_save_file(const Saving* s) {
  return s->file.data();
}
EMSCRIPTEN_KEEPALIVE void kestrava_save_delete(Saving* s) { delete s; }

}  // extern "C"
