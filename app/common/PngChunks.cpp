/*
 * Takes a PNG's bytes apart into chunks and puts chunks together again, without decoding the
 * pixels. Reading checks the signature, then walks from chunk to chunk by their stated lengths
 * until IEND; writing appends one framed chunk to a growing buffer. Both compute the checksum
 * through PngCrc, so a chunk written here reads back as matching.
 */
#include "PngChunks.h"

#include <array>
#include <cstring>

#include "Files.h"

namespace kestrava {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Works on the raw register and leaves the starting value and the final inversion to PngCrc, so
// that the type and the data can be run through it one after the other as if they were joined.
std::uint32_t Crc(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  for (const std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t BigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::uint32_t PngCrc(std::string_view type, std::span<const std::uint8_t> data) {
  const auto* typeBytes = reinterpret_cast<const std::uint8_t*>(type.data());
  return Crc(data, Crc(std::span(typeBytes, type.size()), 0xFFFFFFFFu)) ^ 0xFFFFFFFFu;
}

std::vector<PngChunk> ReadPngChunks(std::span<const std::uint8_t> bytes,
                                    const std::string& source) {
  if (bytes.size() < kSignature.size() ||
      std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0)
    throw IoError(source + ": not a PNG file");
  std::vector<PngChunk> chunks;
  std::size_t at = kSignature.size();
  while (true) {
    const std::size_t left = bytes.size() - at;
    // An empty chunk takes 12 bytes: 4 each for length, type and CRC. The subtraction above cannot
    // wrap, since no step moves past the end.
    if (left < 12)
      throw IoError(source + ": PNG cut short at byte " + std::to_string(at) + " (no IEND)");
    const std::size_t length = BigEndian(bytes.data() + at);
    if (length > kMaxPngChunkBytes)
      throw IoError(source + ": PNG chunk at byte " + std::to_string(at) + " claims " +
                    std::to_string(length) + " bytes, more than any picture needs");
    // Comparing with left - 12 avoids a sum that could overflow. With 20 bytes left, 8 of data fit
    // and 9 are refused.
    if (length > left - 12)
      throw IoError(source + ": PNG chunk at byte " + std::to_string(at) + " claims " +
                    std::to_string(length) + " bytes; only " + std::to_string(left - 12) +
                    " are left");
    PngChunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    chunk.offset = at;
    chunk.data = bytes.subspan(at + 8, length);
    chunk.crcMatches = PngCrc(chunk.type, chunk.data) == BigEndian(bytes.data() + at + 8 + length);
    chunks.push_back(std::move(chunk));
    at += 12 + length;
    // Bytes after IEND are not looked at.
    if (chunks.back().type == "IEND") return chunks;
  }
}

void AppendPngChunk(std::vector<std::uint8_t>& png, std::string_view type,
                    std::span<const std::uint8_t> data) {
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), data.begin(), data.end());
  PutBigEndian(png, PngCrc(type, data));
}

}  // namespace kestrava
