#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

// One chunk of a PNG file as it lies in the bytes; `data` points into them.
struct PngChunk {
  std::string type;        // four letters, e.g. "IHDR"
  std::size_t offset = 0;  // of the chunk's length field from the file's start
  std::span<const std::uint8_t> data;
  bool crcMatches = false;  // the stored CRC equals that of type and data
};

// No chunk of a map or a save comes near this; larger lengths mean a damaged file.
inline constexpr std::size_t kMaxPngChunkBytes = std::size_t{1} << 28;

// Every chunk from the signature up to IEND, in order. Each length is checked against the
// bytes left and kMaxPngChunkBytes before it is used. Throws IoError naming `source` for a
// missing signature, a chunk cut short or too long, or no IEND. CRCs are reported, not judged.
std::vector<PngChunk> ReadPngChunks(std::span<const std::uint8_t> bytes, const std::string& source);

// The CRC of a PNG chunk's type and data.
std::uint32_t PngCrc(std::string_view type, std::span<const std::uint8_t> data);

// Appends a chunk (length, type, data, CRC) to a PNG being written.
void AppendPngChunk(std::vector<std::uint8_t>& png, std::string_view type,
                    std::span<const std::uint8_t> data);

}  // namespace kestrava
