#include "SaveFile.h"

#include <cstring>

#include "ImageFormat.h"
#include "MapFile.h"
#include "PngChunks.h"

namespace kestrava {
namespace {

// tEXt: keyword, a zero byte, the text.
std::optional<std::string_view> StateText(const PngChunk& chunk) {
  const std::size_t keywordLength = std::strlen(kRunStateKeyword);
  if (chunk.type != "tEXt" || chunk.data.size() <= keywordLength ||
      std::memcmp(chunk.data.data(), kRunStateKeyword, keywordLength) != 0 ||
      chunk.data[keywordLength] != 0) {
    return std::nullopt;
  }
  const auto text = chunk.data.subspan(keywordLength + 1);
  return std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
}

std::optional<RunState> ReadState(std::span<const std::uint8_t> bytes, const std::string& source) {
  std::optional<RunState> state;
  for (const PngChunk& chunk : ReadPngChunks(bytes, source)) {
    const auto text = StateText(chunk);
    if (!text) continue;
    if (state) throw SaveStateError(source + ": the save holds two run states");
    if (!chunk.crcMatches) throw SaveStateError(source + ": the save's run state is damaged (CRC)");
    try {
      state = ParseRunState(*text);
    } catch (const RunStateError& e) {
      throw SaveStateError(source + ": " + e.what());
    }
  }
  return state;
}

}  // namespace

std::vector<std::uint8_t> EncodeSave(const Raster& raster, const RunState& state) {
  const std::vector<std::uint8_t> picture = WritePng(raster);
  // The state goes right after the header, where it is found without reading the pixels.
  const std::size_t afterHeader = ReadPngChunks(picture, "the save")[1].offset;
  std::vector<std::uint8_t> save(picture.begin(), picture.begin() + afterHeader);
  std::vector<std::uint8_t> data(kRunStateKeyword,
                                 kRunStateKeyword + std::strlen(kRunStateKeyword));
  data.push_back(0);
  const std::string text = RunStateText(state);
  data.insert(data.end(), text.begin(), text.end());
  AppendPngChunk(save, "tEXt", data);
  save.insert(save.end(), picture.begin() + afterHeader, picture.end());
  return save;
}

MapOrSave DecodeMapOrSave(std::span<const std::uint8_t> bytes, const std::string& source,
                          bool pictureOnly) {
  MapOrSave result;
  if (!pictureOnly && FormatOfBytes(bytes) == ImageFormat::Png)
    result.state = ReadState(bytes, source);
  result.map = DecodeMap(bytes, source);
  return result;
}

MapOrSave LoadMapOrSave(const std::string& path, bool pictureOnly) {
  return DecodeMapOrSave(ReadMapBytes(path), path, pictureOnly);
}

}  // namespace kestrava
