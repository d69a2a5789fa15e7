#include "SaveFile.h"

#include "ImageFormat.h"
#include "MapFile.h"
#include "PngChunks.h"

namespace kestrava {

std::vector<std::uint8_t> EncodeSave(const Raster& raster, const RunState& state) {
  const std::vector<std::uint8_t> picture = WritePng(raster);
  // The state goes right after the header, where it is found without reading the pixels.
  const std::size_t afterHeader = ReadPngChunks(picture, "the save")[1].offset;
  std::vector<std::uint8_t> save(picture.begin(), picture.begin() + afterHeader);
  AppendPngChunk(save, "tEXt", RunStateChunkData(state));
  save.insert(save.end(), picture.begin() + afterHeader, picture.end());
  return save;
}

MapOrSave DecodeMapOrSave(std::span<const std::uint8_t> bytes, const std::string& source,
                          bool pictureOnly) {
  MapOrSave result;
  if (!pictureOnly && FormatOfBytes(bytes) == ImageFormat::Png)
    result.state = ReadSaveState(bytes, source);
  result.map = DecodeMap(bytes, source);
  return result;
}

MapOrSave LoadMapOrSave(const std::string& path, bool pictureOnly) {
  return DecodeMapOrSave(ReadMapBytes(path), path, pictureOnly);
}

}  // namespace kestrava
