/*
 * Turns a run state into the data of a text chunk and finds it again among a PNG's chunks. Other
 * text chunks are passed over by keyword, and the CRC is judged only for the chunk that carries
 * the state, so a bad CRC elsewhere does not stop the read here.
 */
#include "SaveState.h"

#include <cstring>
#include <string_view>

#include "PngChunks.h"

namespace kestrava {
namespace {

// tEXt: keyword, a zero byte, the text.
std::optional<std::string_view> StateText(const PngChunk& chunk) {
  const std::size_t keywordLength = std::strlen(kRunStateKeyword);
  // The 12-letter keyword needs at least 13 bytes, so the zero byte can be read; requiring it
  // keeps a longer keyword with the same beginning from matching.
  if (chunk.type != "tEXt" || chunk.data.size() <= keywordLength ||
      std::memcmp(chunk.data.data(), kRunStateKeyword, keywordLength) != 0 ||
      chunk.data[keywordLength] != 0) {
    return std::nullopt;
  }
  const auto text = chunk.data.subspan(keywordLength + 1);
  return std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

std::vector<std::uint8_t> RunStateChunkData(const RunState& state) {
  std::vector<std::uint8_t> data(kRunStateKeyword,
                                 kRunStateKeyword + std::strlen(kRunStateKeyword));
  data.push_back(0);
  const std::string text = RunStateText(state);
  data.insert(data.end(), text.begin(), text.end());
  return data;
}

std::optional<RunState> ReadSaveState(std::span<const std::uint8_t> png,
                                      const std::string& source) {
  // Two states are refused whatever either holds: which one counts could not be told.
  std::optional<PngChunk> found;
  std::string_view text;
  for (const PngChunk& chunk : ReadPngChunks(png, source)) {
    const auto state = StateText(chunk);
    if (!state) continue;
    if (found) throw SaveStateError(source + ": the save holds two run states");
    found = chunk;
    text = *state;
  }
  if (!found) return std::nullopt;
  // Comes before parsing, so damaged text is reported as damage and not as a format error.
  if (!found->crcMatches) throw SaveStateError(source + ": the save's run state is damaged (CRC)");
  try {
    return ParseRunState(text);
  } catch (const RunStateError& e) {
    throw SaveStateError(source + ": " + e.what());
  }
}

}  // namespace kestrava
