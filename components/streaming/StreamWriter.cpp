/*
 * Appends values to FBytes in the layout StreamReader decodes: a code byte, then the payload, with
 * numbers stored lowest byte first. WriteValue picks the shortest code that holds the value and
 * leaves the payload to the smaller write methods. ResolvePath stands apart from the bytes: it
 * turns file names into paths and records each one it is asked for.
 */
#include "StreamWriter.h"

#include <QDir>
#include <limits>

#include "StreamingError.h"
#include "ValueCodes.h"

namespace kestrava {
namespace {

// Joins several lambdas into one callable, so that std::visit picks one by the kind held. A kind
// that none of them accepts stops the build.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

void StreamWriter::WriteInt32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  // Shifting the unsigned copy keeps negative numbers well defined; 300 becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) FBytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void StreamWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
  FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
}

void StreamWriter::WriteName(std::string_view name) {
  // The length is stored in one byte, so 255 is the limit. It is tested before anything is
  // appended, because the cast below would store 256 as 0.
  if (name.size() > 255) {
    throw StreamingError(
        "name longer than 255 bytes cannot be stored: " + std::string(name.substr(0, 40)) + "...");
  }
  WriteByte(static_cast<std::uint8_t>(name.size()));
  FBytes.insert(FBytes.end(), name.begin(), name.end());
}

void StreamWriter::WriteValue(const StoredValue& value) {
  namespace code = value_code;
  // Writes only the code and length; the caller must append exactly size bytes afterwards. The
  // limit is that of the signed length the reader expects.
  const auto writeLong = [this](std::uint8_t c, std::size_t size, const char* what) {
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw StreamingError(std::string(what) + " too large to store");
    }
    WriteByte(c);
    WriteInt32(static_cast<std::int32_t>(size));
  };
  std::visit(Overloaded{
                 [&](std::int32_t v) {
                   // 127 takes two bytes with its code, 128 takes three and 40000 takes five. The
                   // ranges are those of signed types, as the reader extends the sign.
                   if (v >= -128 && v <= 127) {
                     WriteByte(code::kInt8);
                     WriteByte(static_cast<std::uint8_t>(v));
                   } else if (v >= -32768 && v <= 32767) {
                     WriteByte(code::kInt16);
                     WriteByte(static_cast<std::uint8_t>(v));
                     WriteByte(static_cast<std::uint8_t>(v >> 8));
                   } else {
                     WriteByte(code::kInt32);
                     WriteInt32(v);
                   }
                 },
                 [&](bool v) { WriteByte(v ? code::kTrue : code::kFalse); },
                 [&](const std::string& text) {
                   // The bound has to agree with WriteName, which throws above it. Identifiers
                   // have no long form, so an overlong one is an error.
                   if (text.size() <= 255) {
                     WriteByte(code::kString);
                     WriteName(text);
                   } else {
                     writeLong(code::kLString, text.size(), "string");
                     FBytes.insert(FBytes.end(), text.begin(), text.end());
                   }
                 },
                 [&](const Identifier& ident) {
                   WriteByte(code::kIdent);
                   WriteName(ident.name);
                 },
                 [&](const std::vector<std::uint8_t>& data) {
                   writeLong(code::kBinary, data.size(), "binary value");
                   WriteBytes(data);
                 },
             },
             value);
}

QString StreamWriter::ResolvePath(const QString& fileName) {
  const QString path =
      FBaseDirectory.isEmpty() ? fileName : QDir(FBaseDirectory).absoluteFilePath(fileName);
  // Recorded before anyone tries to open the file, so missing files are listed too, and repeated
  // requests appear repeatedly.
  FFilesAskedFor.append(path);
  return path;
}

}  // namespace kestrava
