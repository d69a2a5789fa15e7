#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Files.h"
#include "RunState.h"

namespace kestrava {

// A save is an ordinary PNG of the raster, every pixel exact, with the run's state in a tEXt
// chunk of this keyword, so any picture viewer shows it and both programs continue it.
inline constexpr const char* kRunStateKeyword = "kestrava-run";

// A save whose state chunk is damaged or from a newer format. The picture itself may still be
// good: a reader may open it as a plain map.
class SaveStateError : public IoError {
 public:
  using IoError::IoError;
};

// The data of the tEXt chunk that carries `state`.
std::vector<std::uint8_t> RunStateChunkData(const RunState& state);

// The state a PNG's chunks carry, or nullopt for a plain picture. Errors are IoError naming
// `source` (SaveStateError for the state chunk itself). Needs no decoder: the pixels are not read.
std::optional<RunState> ReadSaveState(std::span<const std::uint8_t> png, const std::string& source);

}  // namespace kestrava
