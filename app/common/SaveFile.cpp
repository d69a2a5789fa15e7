/*
 * Builds saves by splicing a state chunk, and a history chunk if there is one, into a finished
 * PNG, and reads them back together with the map. Reading goes state, picture, history: the
 * history is decoded against the picture's size and the state's generation, so it needs both
 * first. A bad state throws, while a history that fails its own checks only leaves a reason in
 * historyFault.
 */
#include "SaveFile.h"

#include <new>

#include "ImageFormat.h"
#include "MapFile.h"
#include "PngChunks.h"

namespace kestrava {
namespace {

// The save's history, or why it cannot be used.
void ReadHistory(std::span<const std::uint8_t> bytes, const std::string& source, MapOrSave& save) {
  std::optional<PngChunk> found;
  for (const PngChunk& chunk : ReadPngChunks(bytes, source)) {
    if (chunk.type != kHistoryChunkType) continue;
    if (found) {
      save.historyFault = source + ": the save's history is given twice";
      return;
    }
    found = chunk;
  }
  if (!found) return;
  if (!found->crcMatches) {
    save.historyFault = source + ": the save's history is damaged (CRC)";
    return;
  }
  try {
    // The state is dereferenced unchecked; DecodeMapOrSave calls this only when there is one.
    save.history = DecodeHistoryChunk(found->data, save.map.Width(), save.map.Height(),
                                      save.state->generation);
  } catch (const HistoryChunkError& e) {
    save.historyFault = source + ": the save's " + e.what();
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeSave(const Raster& raster, const RunState& state,
                                     const SavedHistory* history) {
  const std::vector<std::uint8_t> picture = WritePng(raster);
  // The state goes right after the header, where it is found without reading the pixels.
  const std::size_t afterHeader = ReadPngChunks(picture, "the save")[1].offset;
  // The signature is 8 bytes and the header chunk 12 + 13, so the cut falls at byte 33.
  std::vector<std::uint8_t> save(picture.begin(), picture.begin() + afterHeader);
  AppendPngChunk(save, "tEXt", RunStateChunkData(state));
  if (!history) {
    save.insert(save.end(), picture.begin() + afterHeader, picture.end());
    return save;
  }
  // The history goes last, before IEND, where readers of the picture have what they need.
  const std::size_t atEnd = picture.size() - 12;
  // The last 12 bytes are IEND, which has no data: length, type and CRC alone.
  save.insert(save.end(), picture.begin() + afterHeader, picture.begin() + atEnd);
  AppendPngChunk(save, kHistoryChunkType, EncodeHistoryChunk(*history));
  save.insert(save.end(), picture.begin() + atEnd, picture.end());
  return save;
}

MapOrSave DecodeMapOrSave(std::span<const std::uint8_t> bytes, const std::string& source,
                          bool pictureOnly) {
  MapOrSave result;
  if (!pictureOnly && FormatOfBytes(bytes) == ImageFormat::Png)
    result.state = ReadSaveState(bytes, source);
  result.map = DecodeMap(bytes, source);
  // Without a state, be it a plain picture or pictureOnly, the history is not looked for.
  if (result.state) ReadHistory(bytes, source, result);
  return result;
}

MapOrSave LoadMapOrSave(const std::string& path, bool pictureOnly, const PictureLimit& largest) {
  try {
    return DecodeMapOrSave(ReadMapBytes(path, largest), path, pictureOnly);
  } catch (const std::bad_alloc&) {
    throw IoError(path + ": out of memory");
  }
}

}  // namespace kestrava
