/*
 * Tells picture formats apart by file name and by leading bytes, and words the refusal of lossy
 * ones. Name tests go through HasExtension and byte tests through StartsWith, with no state kept
 * between calls. The returned format names view string literals, so they stay valid after the
 * call.
 */
#include "ImageFormat.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kestrava {
namespace {

struct LossyName {
  std::string_view extension;
  std::string_view format;
};

constexpr std::array<LossyName, 9> kLossyNames{{
    {".jpg", "JPEG"},
    {".jpeg", "JPEG"},
    {".jpe", "JPEG"},
    {".jfif", "JPEG"},
    {".webp", "WebP"},
    {".heic", "HEIF"},
    {".heif", "HEIF"},
    {".avif", "AVIF"},
    {".jxr", "JPEG XR"},
}};

bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
  // The length test comes first, so input too short for the text gives false and memcmp never
  // reads past its end.
  return bytes.size() >= at + text.size() &&
         std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

}  // namespace

// Only the path's letters are lowered, so `extension` must be given in lower case: "MAP.PNG"
// matches ".png", but ".PNG" would match nothing.
bool HasExtension(std::string_view path, std::string_view extension) {
  if (path.size() < extension.size()) return false;
  return std::equal(extension.begin(), extension.end(), path.end() - extension.size(),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

ImageFormat FormatOfName(std::string_view path) {
  return HasExtension(path, ".png") ? ImageFormat::Png : ImageFormat::Bmp;
}

std::optional<ImageFormat> FormatOfBytes(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, 0, "BM")) return ImageFormat::Bmp;
  if (StartsWith(bytes, 0, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  return std::nullopt;
}

std::optional<std::string_view> LossyFormatOfName(std::string_view path) {
  for (const LossyName& lossy : kLossyNames) {
    if (HasExtension(path, lossy.extension)) return lossy.format;
  }
  return std::nullopt;
}

std::optional<std::string_view> LossyFormatOfBytes(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, 0, "\xFF\xD8\xFF")) return "JPEG";
  // Bytes 4 to 7 hold the RIFF size, which varies, so they are not compared; a match takes at
  // least 12 bytes.
  if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WEBP")) return "WebP";
  if (StartsWith(bytes, 4, "ftypheic") || StartsWith(bytes, 4, "ftypmif1")) return "HEIF";
  if (StartsWith(bytes, 4, "ftypavif")) return "AVIF";
  return std::nullopt;
}

std::string LossyRefusal(std::string_view format) {
  return std::string(format) +
         " is refused: lossy compression changes colours, and the rules need exact colours "
         "(use PNG or BMP)";
}

}  // namespace kestrava
