#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "StoredValue.h"

namespace kestrava {

// Builds a stored description in memory, in the layout of ValueCodes.h.
class StreamWriter {
 public:
  // Relative file names met while writing (ResData's FileName) are taken from this folder.
  explicit StreamWriter(QString baseDirectory = {}) : FBaseDirectory(std::move(baseDirectory)) {}

  std::size_t Position() const { return FBytes.size(); }
  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
  std::vector<std::uint8_t> TakeBytes() { return std::move(FBytes); }

  void WriteByte(std::uint8_t b) { FBytes.push_back(b); }
  void WriteInt32(std::int32_t v);
  void WriteBytes(std::span<const std::uint8_t> bytes);
  // A length byte and the bytes; names longer than 255 bytes cannot be stored.
  void WriteName(std::string_view name);
  void WriteValue(const StoredValue& value);

  // The path a file name given in the description stands for; every path asked for is
  // remembered, so the build can rerun when one of them changes or appears.
  QString ResolvePath(const QString& fileName);
  const QStringList& FilesAskedFor() const { return FFilesAskedFor; }

 private:
  QString FBaseDirectory;
  QStringList FFilesAskedFor;
  std::vector<std::uint8_t> FBytes;
};

}  // namespace kestrava
