/*
 * Turns finished pictures into files. MapFileBytes only builds bytes in memory, while SavePng
 * encodes and then hands over to SaveBytes, where the disk is written.
 */
#include "Output.h"

#include <QBuffer>
#include <QByteArray>
#include <QSaveFile>
#include <stdexcept>

#include "Bmp.h"

namespace kestrava::assetgen {
namespace {

// Overwrites four bytes in place, lowest first; `bytes` must already reach at + 4.
void Put32At(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

}  // namespace

void SaveBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error(path.toStdString() +
                             ": cannot write: " + file.errorString().toStdString());
  const qint64 size = static_cast<qint64>(bytes.size());
  // Until commit succeeds the target keeps its old content; throwing before that drops the
  // temporary file.
  if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file.commit())
    throw std::runtime_error(path.toStdString() +
                             ": cannot write: " + file.errorString().toStdString());
}

std::vector<std::uint8_t> MapFileBytes(const Raster& map) {
  constexpr std::size_t kFileSizeAt = 2;
  constexpr std::size_t kImageSizeAt = 34;
  constexpr std::size_t kHeaders = 54;
  std::vector<std::uint8_t> bytes = WriteBmp(map);
  bytes.push_back(0);
  bytes.push_back(0);
  // Both sizes are patched after the padding so that they include it: a 174-byte BMP becomes 176
  // bytes, with an image size of 176 - 54 = 122.
  Put32At(bytes, kFileSizeAt, static_cast<std::uint32_t>(bytes.size()));
  Put32At(bytes, kImageSizeAt, static_cast<std::uint32_t>(bytes.size() - kHeaders));
  return bytes;
}

void SavePng(const QString& path, const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Encoding into memory first means a failed encode never touches the target.
  if (!image.save(&buffer, "PNG"))
    throw std::runtime_error(path.toStdString() + ": cannot encode PNG");
  SaveBytes(path, std::vector<std::uint8_t>(png.begin(), png.end()));
}

}  // namespace kestrava::assetgen
