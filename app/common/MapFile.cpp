#include "MapFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "Bmp.h"
#include "Files.h"
#include "SaveFile.h"

namespace kestrava {
namespace {

// Room for the largest BMP headers this reader knows: the 14-byte file header, a 124-byte
// information header, three colour masks and a full palette.
constexpr std::uint64_t kBmpHeaderRoom = 14 + 124 + 12 + 256 * 4;

constexpr std::uint32_t kPngMaxChunk = 0x7FFFFFFFu;  // the format's own limit

// Text chunks up to this size are kept; longer ones are never read, as nothing this program
// reads from text is that long. A run state is kept whatever its length: a newer format's or a
// damaged one must be refused as a short one is, never passed over as if the file held none.
constexpr std::uint32_t kMaxKeptTextChunk = 1 << 16;

// Chunks that carry no pixels (anything but a non-empty IDAT): a map has a handful. Millions of
// them would cost far more time and memory than any picture, so a file with more is refused.
constexpr int kMaxChunksWithoutPixels = 4096;

bool IsRunStateChunk(const MapBytes& bytes, std::size_t at) {
  const std::size_t keyword = std::strlen(kRunStateKeyword);
  return bytes.size() >= at + 8 + keyword + 1 &&
         std::memcmp(bytes.data() + at + 4, "tEXt", 4) == 0 &&
         std::memcmp(bytes.data() + at + 8, kRunStateKeyword, keyword) == 0 &&
         bytes[at + 8 + keyword] == 0;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool IsTextChunk(const std::uint8_t* type) {
  return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
         std::memcmp(type, "iTXt", 4) == 0;
}

// A map file read piece by piece, never past what the picture needs nor past kMaxMapFileBytes,
// so a device or a pipe that never ends is refused instead of filling the memory.
class MapReader {
 public:
  explicit MapReader(std::string path) : path_(std::move(path)) {
    fd_.fd = OpenRegularFile(path_);
    struct stat st {};
    if (::fstat(fd_.fd, &st) == 0) {
      fileSize_ = static_cast<std::uint64_t>(st.st_size);
      if (*fileSize_ > kMaxMapFileBytes)
        Fail("a file of " + std::to_string(*fileSize_) +
             " bytes is larger than any map this program reads (" +
             std::to_string(kMaxMapFileBytes) + " bytes at most)");
    }
  }
  MapReader(const MapReader&) = delete;
  MapReader& operator=(const MapReader&) = delete;

  [[noreturn]] void Fail(const std::string& fault) const { throw IoError(path_ + ": " + fault); }

  // Reads until `bytes` holds `size` bytes or the file ends.
  void FillTo(std::uint64_t size) {
    if (size > kMaxMapFileBytes)
      Fail("the picture would need " + std::to_string(size) +
           " bytes, more than any map this program reads (" + std::to_string(kMaxMapFileBytes) +
           " bytes at most)");
    while (bytes_.size() < size && !ended_) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(size - bytes_.size(), 1 << 20));
      const std::size_t at = bytes_.size();
      bytes_.resize(at + want);
      const std::size_t got = ReadInto(bytes_.data() + at, want);
      bytes_.resize(at + got);
    }
  }

  // Reads and drops `count` bytes, or fewer if the file ends.
  void Skip(std::uint64_t count) {
    std::array<std::uint8_t, 1 << 16> scratch;
    while (count > 0 && !ended_) {
      count -= ReadInto(scratch.data(),
                        static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size())));
    }
  }

  MapBytes& Bytes() { return bytes_; }
  bool Ended() const { return ended_; }
  std::optional<std::uint64_t> FileSize() const { return fileSize_; }

 private:
  std::size_t ReadInto(std::uint8_t* into, std::size_t want) {
    const std::size_t got = ReadSome(fd_.fd, into, want, path_);
    if (got == 0) ended_ = true;
    return got;
  }

  struct Descriptor {
    int fd = -1;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  };

  std::string path_;
  Descriptor fd_;
  std::optional<std::uint64_t> fileSize_;
  MapBytes bytes_;
  bool ended_ = false;
};

void ReadBmpBytes(MapReader& reader, const std::string& path) {
  reader.FillTo(kBmpSizeFieldsBytes);
  std::uint64_t used = 0;
  try {
    used = BmpBytesUsed(reader.Bytes(), path);
  } catch (const BmpError& e) {
    throw IoError(e.what());
  }
  reader.FillTo(std::max(used, kBmpHeaderRoom));
}

// Keeps every chunk but long text ones, checking each length before anything is read for it.
void ReadPngBytes(MapReader& reader) {
  std::size_t at = 8;        // where the next chunk starts among the bytes kept
  std::uint64_t offset = 8;  // and in the file
  int withoutPixels = 0;
  while (true) {
    auto& bytes = reader.Bytes();
    reader.FillTo(at + 8);
    if (bytes.size() < at + 8) return;  // truncated: the decoder says so
    const std::uint32_t length = BigEndian32(bytes.data() + at);
    const std::uint64_t chunkBytes = 8 + std::uint64_t{length} + 4;
    if (length > kPngMaxChunk || (reader.FileSize() && offset + chunkBytes > *reader.FileSize()))
      reader.Fail("damaged PNG: a chunk of " + std::to_string(length) +
                  " bytes does not fit in the file");
    if ((length == 0 || std::memcmp(bytes.data() + at + 4, "IDAT", 4) != 0) &&
        ++withoutPixels > kMaxChunksWithoutPixels)
      reader.Fail("PNG of more than " + std::to_string(kMaxChunksWithoutPixels) +
                  " chunks that carry no pixels, far more than any map has; refused");
    if (IsTextChunk(bytes.data() + at + 4) && length > kMaxKeptTextChunk) {
      reader.FillTo(at + 8 + std::strlen(kRunStateKeyword) + 1);
    }
    if (IsTextChunk(bytes.data() + at + 4) && length > kMaxKeptTextChunk &&
        !IsRunStateChunk(bytes, at)) {
      const std::uint64_t alreadyRead = bytes.size() - at;
      bytes.resize(at);
      reader.Skip(chunkBytes - std::min(alreadyRead, chunkBytes));
    } else {
      const bool end = std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0;
      reader.FillTo(at + chunkBytes);
      if (end || reader.Ended()) return;
      at += static_cast<std::size_t>(chunkBytes);
    }
    offset += chunkBytes;
  }
}

std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// Width and height as the header gives them, where the bytes reach that far.
std::optional<std::pair<std::int64_t, std::int64_t>> HeaderSize(const MapBytes& bytes,
                                                                ImageFormat format) {
  if (format == ImageFormat::Png) {
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return std::pair{std::int64_t{BigEndian32(bytes.data() + 16)},
                     std::int64_t{BigEndian32(bytes.data() + 20)}};
  }
  if (bytes.size() < 26) return std::nullopt;
  if (LittleEndian32(bytes.data() + 14) == 12) {  // the oldest header, 16-bit sizes
    return std::pair{std::int64_t{bytes[18] | bytes[19] << 8},
                     std::int64_t{bytes[20] | bytes[21] << 8}};
  }
  const auto height = static_cast<std::int32_t>(LittleEndian32(bytes.data() + 22));
  return std::pair{std::int64_t{static_cast<std::int32_t>(LittleEndian32(bytes.data() + 18))},
                   height < 0 ? -std::int64_t{height} : std::int64_t{height}};
}

}  // namespace

MapBytes ReadMapBytes(const std::string& path, const PictureLimit& largest) {
  MapReader reader(path);
  // Enough to tell every format apart and to read the picture's size.
  reader.FillTo(32);
  const auto format = FormatOfBytes(reader.Bytes());
  if (format) {
    const auto size = HeaderSize(reader.Bytes(), *format);
    if (size && (size->first > largest.width || size->second > largest.height))
      reader.Fail("maps of up to " + std::to_string(largest.width) + " x " +
                  std::to_string(largest.height) + " pixels are opened here; this one is " +
                  std::to_string(size->first) + " x " + std::to_string(size->second));
  }
  if (format == ImageFormat::Bmp) ReadBmpBytes(reader, path);
  if (format == ImageFormat::Png) ReadPngBytes(reader);
  return std::move(reader.Bytes());
}

Raster LoadMapFile(const std::string& path) { return DecodeMap(ReadMapBytes(path), path); }

Raster DecodeMap(std::span<const std::uint8_t> bytes, const std::string& source) {
  const auto format = FormatOfBytes(bytes);
  if (!format) {
    if (auto lossy = LossyFormatOfBytes(bytes)) throw IoError(source + ": " + LossyRefusal(*lossy));
    if (auto lossy = LossyFormatOfName(source)) throw IoError(source + ": " + LossyRefusal(*lossy));
    throw IoError(source + ": not a BMP or PNG file");
  }
  if (*format == ImageFormat::Png) return ReadPng(bytes, source);
  try {
    return ReadBmp(bytes, source);
  } catch (const BmpError& e) {
    throw IoError(e.what());
  }
}

}  // namespace kestrava
