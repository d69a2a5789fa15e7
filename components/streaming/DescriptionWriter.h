#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "ComponentRegistry.h"
#include "Description.h"

namespace kestrava {

struct WriteOptions {
  // Classes that store custom properties (TResData); only these are created while writing, the
  // others are encoded from their description alone. Empty registry when null.
  const ComponentRegistry* registry = nullptr;
  // Folder that relative file names in the description are taken from.
  QString baseDirectory;
};

struct WrittenDescription {
  std::vector<std::uint8_t> stream;
  QStringList filesAskedFor;  // files the components looked for, found or not
};

// Encodes a description as a TPF0 stream. A registered class with custom stored properties is
// created, given its described properties, and writes its custom ones after them. Throws
// StreamingError naming the object and line for a description that cannot be encoded.
WrittenDescription WriteDescription(const ObjectDescription& root,
                                    const WriteOptions& options = {});

}  // namespace kestrava
