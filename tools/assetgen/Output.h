#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "Raster.h"

namespace kestrava::assetgen {

// Writes the bytes under a temporary name and renames them into place; throws
// std::runtime_error naming the file and the fault.
void SaveBytes(const QString& path, const std::vector<std::uint8_t>& bytes);

// The map file: a 24-bit BMP followed by two zero bytes, which the image-size field counts.
std::vector<std::uint8_t> MapFileBytes(const Raster& map);

// Saves a PNG for a preview or the desktop entry, through the same temporary-then-rename path.
void SavePng(const QString& path, const QImage& image);

}  // namespace kestrava::assetgen
