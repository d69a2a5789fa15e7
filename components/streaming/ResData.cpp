/*
 * Stores a file as a length-prefixed binary value inside a form's description and later finds it
 * there again. On writing, HasData decides whether there is a file and WriteData copies it into
 * the stream; on reading, ReadData keeps just the offset and length, in FPosition and FSize.
 * GetStream looks up the description of the parent's class and cuts that range out of it. The
 * offset therefore holds only if GetStream finds the same description that was read.
 */
#include "ResData.h"

#include <QFile>
#include <QFileInfo>
#include <limits>

#include "ComponentReader.h"
#include "Resources.h"
#include "StreamReader.h"
#include "StreamWriter.h"
#include "StreamingError.h"
#include "ValueCodes.h"

using kestrava::StreamingError;

TResData::TResData(QObject* parent) : QObject(parent) {}

// The callbacks capture this, so the object must outlive the filer's use of them.
void TResData::DefineProperties(kestrava::Filer& filer) {
  // QObject stores no properties of its own, so there is no base declaration to make first.
  filer.DefineProperty(
      "Data", [this](kestrava::StreamReader& r) { ReadData(r); },
      [this](kestrava::StreamWriter& w) { WriteData(w); }, HasData(filer));
}

// Only a file counts: an empty name resolves to the base folder, and a folder has no bytes to
// store, so both write no Data, as a missing file does.
bool TResData::HasData(kestrava::Filer& filer) const {
  // Reading is answered first because paths have a meaning only while writing.
  if (filer.IsReading()) return true;
  return !FFileName.isEmpty() && QFileInfo(filer.ResolvePath(FFileName)).isFile();
}

void TResData::ReadData(kestrava::StreamReader& reader) {
  reader.ReadByte("Data value code");  // always binary; not checked, as the length follows anyway
  // Noted before the length is read, so that errors about the length point at its first byte.
  const std::size_t lengthAt = reader.Position();
  const std::int32_t size = reader.ReadInt32("Data length");
  // The sign is tested before the casts below, which would turn -1 into a huge count.
  if (size < 0) reader.Fail("negative Data length " + std::to_string(size), lengthAt);
  if (static_cast<std::size_t>(size) > reader.Remaining()) {
    reader.Fail("Data length " + std::to_string(size) + " reaches past the end of the description",
                lengthAt);
  }
  if (reader.Position() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    reader.Fail("Data lies too far into the description", reader.Position());
  }
  // Set after the checks, so a refused length leaves both fields as they were. With the value code
  // at offset 100, the length lies at 101 and FPosition becomes 105.
  FSize = size;
  FPosition = static_cast<std::int32_t>(reader.Position());
  reader.Skip(static_cast<std::size_t>(size), "Data");
}

void TResData::WriteData(kestrava::StreamWriter& writer) {
  const QString path = writer.ResolvePath(FFileName);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw StreamingError("cannot read " + path.toStdString() + ": " +
                         file.errorString().toStdString());
  }
  const QByteArray bytes = file.readAll();
  // readAll returns what it got before an error, so without this test a partly read file would be
  // stored as if complete.
  if (file.error() != QFileDevice::NoError) {
    throw StreamingError("cannot read " + path.toStdString() + ": " +
                         file.errorString().toStdString());
  }
  if (bytes.size() > std::numeric_limits<std::int32_t>::max()) {
    throw StreamingError(path.toStdString() + " is too large to store");
  }
  // Code, length, bytes is the order ReadData expects; a 3-byte file takes 8 bytes. The checks
  // above come first, so a failure in them leaves no partial value.
  writer.WriteByte(kestrava::value_code::kBinary);
  writer.WriteInt32(static_cast<std::int32_t>(bytes.size()));
  writer.WriteBytes({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size())});
}

std::unique_ptr<QBuffer> TResData::GetStream() const {
  const QObject* owner = parent();
  if (!owner) {
    throw StreamingError("TResData " + objectName().toStdString() +
                         " has no owner, so there is no stored description to take its data from");
  }
  const QString path = kestrava::DescriptionPath(kestrava::StoredClassName(*owner));
  // Added in 64 bits, since two 32-bit values near their maximum would overflow.
  const qint64 end = qint64{FPosition} + qint64{FSize};
  QByteArray bytes;
  // A null array means the path is a plain file or a compressed resource. QFile opens both and
  // delivers the unpacked bytes, so the offset counts the same way.
  if (const QByteArray embedded = kestrava::EmbeddedBytes(path); !embedded.isNull()) {
    // The stream reads the program's own bytes; a write to it copies them first.
    if (FPosition >= 0 && end <= embedded.size())
      bytes = QByteArray::fromRawData(embedded.constData() + FPosition, FSize);
  } else {
    QFile description(path);
    if (!description.open(QIODevice::ReadOnly)) {
      throw StreamingError("cannot read " + path.toStdString() + ": " +
                           description.errorString().toStdString());
    }
    if (end <= description.size() && description.seek(FPosition)) bytes = description.read(FSize);
  }
  // One test covers a range outside the description and a short read, as both leave fewer than
  // FSize bytes. With FSize 0 the result is an empty stream.
  if (bytes.size() != FSize) {
    throw StreamingError("TResData " + objectName().toStdString() + ": data at " +
                         std::to_string(FPosition) + " (" + std::to_string(FSize) +
                         " bytes) lies outside " + path.toStdString());
  }
  auto stream = std::make_unique<QBuffer>();
  // Must come before open, because QBuffer ignores setData while it is open.
  stream->setData(bytes);
  stream->open(QIODevice::ReadWrite);
  return stream;
}
