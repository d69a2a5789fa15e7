#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Files.h"
#include "Raster.h"
#include "RunState.h"
#include "SaveState.h"

namespace kestrava {

// A map file as read: the raster, and the run state if it was a save.
struct MapOrSave {
  Raster map;
  std::optional<RunState> state;
};

std::vector<std::uint8_t> EncodeSave(const Raster& raster, const RunState& state);

// A BMP, a PNG or a save; errors are IoError naming `source`. With `pictureOnly` a save's
// state is not read, so it opens as the plain map its picture shows.
MapOrSave DecodeMapOrSave(std::span<const std::uint8_t> bytes, const std::string& source,
                          bool pictureOnly = false);
MapOrSave LoadMapOrSave(const std::string& path, bool pictureOnly = false);

}  // namespace kestrava
