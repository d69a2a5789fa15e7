/*
 * Turns PNG bytes into a Raster and back without changing a colour. Reading checks the size from
 * the header before any pixel is decoded, then the decoding itself, then opacity, and each fault
 * is thrown as IoError naming the source. Writing copies the raster into a QImage and passes it to
 * EncodePng, which also takes images from elsewhere. Both directions go through 24-bit BGR rows.
 */
#include "Png.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstring>

#include "Bmp.h"
#include "Files.h"

namespace kestrava::simcli {
namespace {

[[noreturn]] void Fail(const std::string& source, const std::string& fault) {
  throw IoError(source + ": " + fault);
}

bool AllOpaque(const QImage& argb) {
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(row[x]) != 255) return false;
    }
  }
  return true;
}

}  // namespace

Raster ReadPng(std::span<const std::uint8_t> bytes, const std::string& source) {
  // fromRawData copies nothing: `data` refers to the caller's bytes, which must stay alive until
  // the read is over.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  const QSize size = reader.size();
  if (!size.isValid()) Fail(source, "not a readable PNG file");
  // Widened to 64 bits before multiplying: 65536 x 65536 is 4294967296, more than a 32-bit int
  // holds.
  if (std::int64_t{size.width()} * size.height() > kMaxBmpPixels)
    Fail(source, "PNG of " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                     " pixels is larger than " + std::to_string(kMaxBmpPixels) + " pixels");
  // The size is checked above; Qt's own cap would refuse maps well below it.
  QImageReader::setAllocationLimit(0);
  QImage image = reader.read();
  // A valid header does not mean valid pixels; damage further on shows only here.
  if (image.isNull()) Fail(source, "PNG cannot be read: " + reader.errorString().toStdString());

  if (image.hasAlphaChannel()) {
    // AllOpaque reads each scan line as QRgb values, which needs this 32-bit layout.
    image.convertTo(QImage::Format_ARGB32);
    if (!AllOpaque(image))
      Fail(source, "PNG has transparent pixels; the rules need every colour exact and opaque");
  }
  // For opaque pixels this conversion is exact, whatever the stored depth.
  image.convertTo(QImage::Format_BGR888);
  Raster raster(image.width(), image.height());
  // Copied row by row because each side places its own rows: QImage pads a scan line to a multiple
  // of four bytes, so 5 pixels fill 15 bytes of 16.
  for (int y = 0; y < raster.Height(); ++y) {
    std::memcpy(raster.Row(y), image.constScanLine(y), raster.RowBytes());
  }
  return raster;
}

std::vector<std::uint8_t> WritePng(const Raster& raster, PngEffort effort) {
  QImage image(raster.Width(), raster.Height(), QImage::Format_BGR888);
  for (int y = 0; y < raster.Height(); ++y) {
    std::memcpy(image.scanLine(y), raster.Row(y), raster.RowBytes());
  }
  return EncodePng(image, effort);
}

std::vector<std::uint8_t> EncodePng(const QImage& image, PngEffort effort) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Qt maps a PNG's quality q to zlib level (100 - q) * 9 / 91: 80 is level 1.
  if (effort == PngEffort::Fast) writer.setQuality(80);
  if (!writer.write(image))
    throw IoError("PNG encoding failed: " + writer.errorString().toStdString());
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

}  // namespace kestrava::simcli
