#include "BuiltInMap.h"

namespace kestrava::simcli {

namespace {

// The file's bytes as they are, written out by the build (cmake/EmbedBytes.cmake).
constexpr std::uint8_t kBuiltInMap[] = {
#include "BuiltInMapBytes.inc"
};

}  // namespace

std::span<const std::uint8_t> BuiltInMapBytes() { return kBuiltInMap; }

}  // namespace kestrava::simcli
