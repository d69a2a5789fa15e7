#include "BuiltInMap.h"

#include <exception>
#include <string>

#include "Files.h"
#include "MapFile.h"

namespace kestrava::simcli {

namespace {

// The file's bytes as they are, written out by the build (cmake/EmbedBytes.cmake).
constexpr std::uint8_t kBuiltInMap[] = {
#include "BuiltInMapBytes.inc"
};

}  // namespace

std::span<const std::uint8_t> BuiltInMapBytes() { return kBuiltInMap; }

Raster DecodeBuiltInMap() {
  try {
    return DecodeMap(BuiltInMapBytes(), kBuiltInMapName);
  } catch (const IoError&) {
    throw;
  } catch (const std::exception& e) {
    throw IoError(std::string(kBuiltInMapName) + ": " + e.what());
  }
}

}  // namespace kestrava::simcli
