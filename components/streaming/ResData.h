#pragma once

#include <QBuffer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "Filer.h"

namespace kestrava {
class StreamReader;
class StreamWriter;
}  // namespace kestrava

// Carries a file's bytes inside the stored description of the form that owns it (its QObject
// parent) as the custom stored property "Data", and hands them out again without keeping a copy:
// reading the description only notes where the bytes lie and how many there are.
class TResData : public QObject, public kestrava::CustomStoredProperties {
  Q_OBJECT
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)

 public:
  Q_INVOKABLE explicit TResData(QObject* parent = nullptr);

  // The file stored as Data when the description is written; setting it only stores the text.
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& fileName) { FFileName = fileName; }

  // Number of data bytes and offset of the first from the start of the stored description;
  // 0 until the description is read.
  std::int32_t Size() const { return FSize; }
  std::int32_t Position() const { return FPosition; }

  // Always stored when reading; when writing, only if FileName names an existing file (not a
  // folder).
  bool HasData(kestrava::Filer& filer) const;
  void ReadData(kestrava::StreamReader& reader);
  void WriteData(kestrava::StreamWriter& writer);

  // A new stream holding exactly the Size() data bytes, positioned at 0; the caller owns it.
  // Each call reads the owner's embedded description (named after the owner's class) again.
  // Throws kestrava::StreamingError without an owner or without the owner's description.
  std::unique_ptr<QBuffer> GetStream() const;

  void DefineProperties(kestrava::Filer& filer) override;

 private:
  QString FFileName;
  std::int32_t FSize = 0;
  std::int32_t FPosition = 0;
};
