#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Files.h"
#include "HistoryChunk.h"
#include "MapFile.h"
#include "Raster.h"
#include "RunState.h"
#include "SaveState.h"

namespace kestrava {

// A map file as read: the raster, and the run state if it was a save.
struct MapOrSave {
  Raster map;
  std::optional<RunState> state;
  // A save's story, when it carries one that this program reads. A history chunk that is
  // damaged or newer leaves the picture and state open without it; `historyFault` says why,
  // naming the file.
  std::optional<SavedHistory> history;
  std::string historyFault;
};

// With a history, the save carries it in a chunk of its own after the pixels; the picture and
// the state chunk are the same bytes with it or without it.
std::vector<std::uint8_t> EncodeSave(const Raster& raster, const RunState& state,
                                     const SavedHistory* history = nullptr);

// A BMP, a PNG or a save; errors are IoError naming `source`. With `pictureOnly` a save's
// state is not read, so it opens as the plain map its picture shows.
MapOrSave DecodeMapOrSave(std::span<const std::uint8_t> bytes, const std::string& source,
                          bool pictureOnly = false);
MapOrSave LoadMapOrSave(const std::string& path, bool pictureOnly = false,
                        const PictureLimit& largest = {});

}  // namespace kestrava
