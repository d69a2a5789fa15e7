#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrava {

// The two picture formats that keep every colour exact.
enum class ImageFormat { Bmp, Png };

// What an output name asks for: PNG for ".png" in any case, otherwise BMP.
ImageFormat FormatOfName(std::string_view path);

// What a picture's first bytes say it is; nullopt for anything else.
std::optional<ImageFormat> FormatOfBytes(std::span<const std::uint8_t> bytes);

// The name of a lossy format ("JPEG", "WebP", ...) that a file name or a picture's first
// bytes point to; nullopt when neither does.
std::optional<std::string_view> LossyFormatOfName(std::string_view path);
std::optional<std::string_view> LossyFormatOfBytes(std::span<const std::uint8_t> bytes);

// Why a lossy format is refused, for the error message.
std::string LossyRefusal(std::string_view format);

bool HasExtension(std::string_view path, std::string_view extension);

}  // namespace kestrava
