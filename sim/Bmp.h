#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "Raster.h"

namespace kestrava {

// A picture that cannot be read; the message names the source and the fault.
class BmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Largest picture accepted, in pixels.
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{1} << 28;

// The bytes a BMP file is read to: its headers, palette and pixel rows as its first
// kBmpSizeFieldsBytes bytes give them; anything after is never needed. BmpError when those
// bytes already show a picture that cannot be read.
inline constexpr std::size_t kBmpSizeFieldsBytes = 54;
std::uint64_t BmpBytesUsed(std::span<const std::uint8_t> head, const std::string& source);

// Reads an uncompressed BMP of 24 bits per pixel (bottom-up or top-down), or of 32 bits or
// 8 bits with a palette, converting the last two to 24 bits; a palette index beyond the
// palette, or pixel data said to start inside the headers, is refused. `source` names the bytes in
// error messages, usually the file name. Bytes after the pixel rows are ignored.
Raster ReadBmp(std::span<const std::uint8_t> bytes, const std::string& source);

// A 24-bit bottom-up BMP with the 14-byte file header and the 40-byte information header.
std::vector<std::uint8_t> WriteBmp(const Raster& raster);

// The same bytes handed to `sink` in order, in pieces of whole rows of about kBmpPieceBytes (one
// row at least; the first piece holds the headers as well), so that the file is never held whole.
inline constexpr std::size_t kBmpPieceBytes = 1 << 16;
using BmpSink = std::function<void(std::span<const std::uint8_t>)>;
void WriteBmpTo(const Raster& raster, const BmpSink& sink);

}  // namespace kestrava
