#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

namespace kestrava {

// Stored window descriptions travel inside the program as Qt resources, one file per root class
// in this folder (the build's kestrava_embed_description puts them there), uncompressed so that
// they are read where they lie, without a copy.
inline constexpr char kEmbeddedDescriptions[] = ":/kestrava/descriptions";

// Further folders searched after the embedded one, as a QDir search path of this prefix: a test
// adds a folder of descriptions it wrote with QDir::addSearchPath.
inline constexpr char kDescriptionSearchPrefix[] = "kestrava-descriptions";

// The path of the description of class className, matched without regard to case; empty if the
// program holds none.
QString FindDescription(const QString& className);

// As FindDescription; throws StreamingError naming the class if there is none.
QString DescriptionPath(const QString& className);

// The bytes of the uncompressed resource at path where they lie in the program, without a copy
// (a copy would cost a page fault for every 4 KiB of pictures before the first is used); a null
// array if path names no such resource.
QByteArray EmbeddedBytes(const QString& path);

// The whole description, not copied when embedded; throws StreamingError if there is none or it
// cannot be read.
QByteArray LoadDescription(const QString& className);

inline std::span<const std::uint8_t> AsBytes(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
          static_cast<std::size_t>(bytes.size())};
}

}  // namespace kestrava
