#include "Png.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <array>
#include <cstdio>

#include "Bmp.h"
#include "Files.h"
#include "PngChunks.h"
#include "RasterImage.h"

namespace kestrava {
namespace {

[[noreturn]] void Fail(const std::string& source, const std::string& fault) {
  throw IoError(source + ": " + fault);
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// libpng writes its own complaints straight to standard error; every fault is reported in
// the tool's words instead, so they are kept off while a picture is decoded.
class StderrSilenced {
 public:
  StderrSilenced() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDERR_FILENO);
      ::close(null);
    }
  }
  ~StderrSilenced() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StderrSilenced(const StderrSilenced&) = delete;
  StderrSilenced& operator=(const StderrSilenced&) = delete;

 private:
  int saved_;
};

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
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  const StderrSilenced quiet;
  QImageReader reader(&buffer, "png");
  const QSize size = reader.size();
  if (!size.isValid()) Fail(source, "damaged or truncated PNG");
  if (std::int64_t{size.width()} * size.height() > kMaxBmpPixels)
    Fail(source, "PNG of " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                     " pixels is larger than " + std::to_string(kMaxBmpPixels) + " pixels");
  // The size is checked above; Qt's own cap would refuse maps well below it.
  QImageReader::setAllocationLimit(0);
  QImage image = reader.read();
  if (image.isNull()) Fail(source, "PNG cannot be read: " + reader.errorString().toStdString());

  if (image.hasAlphaChannel()) {
    image.convertTo(QImage::Format_ARGB32);
    if (!AllOpaque(image))
      Fail(source, "PNG has transparent pixels; the rules need every colour exact and opaque");
  }
  // For opaque pixels this is exact, whatever the stored depth.
  return RasterOf(image);
}

std::vector<std::uint8_t> WritePng(const Raster& raster, PngEffort effort) {
  // Written directly rather than through QImageWriter, whose filter search costs more than
  // a dozen sweeps of a full map: each row is stored as its difference from the row above
  // ("Up"), which turns the map's flat areas into runs of zeros that deflate well.
  const std::size_t rowBytes = raster.RowBytes();
  QByteArray filtered(static_cast<qsizetype>((rowBytes + 1) * raster.Height()), '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(filtered.data());
  for (int y = 0; y < raster.Height(); ++y) {
    const std::uint8_t* row = raster.Row(y);
    const std::uint8_t* above = y > 0 ? raster.Row(y - 1) : nullptr;
    *out++ = above ? 2 : 0;
    for (std::size_t x = 0; x < rowBytes; x += 3) {
      // PNG stores red, green, blue; the raster keeps blue, green, red.
      out[0] = static_cast<std::uint8_t>(row[x + 2] - (above ? above[x + 2] : 0));
      out[1] = static_cast<std::uint8_t>(row[x + 1] - (above ? above[x + 1] : 0));
      out[2] = static_cast<std::uint8_t>(row[x] - (above ? above[x] : 0));
      out += 3;
    }
  }
  // qCompress gives a zlib stream behind a four-byte length: exactly an IDAT's content.
  const QByteArray zlib = qCompress(filtered, effort == PngEffort::Fast ? 1 : 6).mid(4);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(raster.Width()));
  PutBigEndian(header, static_cast<std::uint32_t>(raster.Height()));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, true colour, deflate, no interlace
  AppendPngChunk(png, "IHDR", header);
  AppendPngChunk(png, "IDAT",
                 std::span(reinterpret_cast<const std::uint8_t*>(zlib.constData()),
                           static_cast<std::size_t>(zlib.size())));
  AppendPngChunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> EncodePng(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image))
    throw IoError("PNG encoding failed: " + writer.errorString().toStdString());
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

}  // namespace kestrava
