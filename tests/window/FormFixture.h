#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "Raster.h"
#include "Unit1.h"

namespace kestrava::window_test {

// A window description laid out like the real one (every control the form binds, the handlers
// bound by name), with a plain parchment skin and the given small map stored in ResData1. It is
// stored as the description of `rootClass`, so CreateForm1 and ReadWindowDescription find it.
// Only the first call for a class stores it.
void RegisterFixtureDescription(const char* rootClass, const QByteArray& mapBytes);

// The fixture's map: sea around open land, with several factions and the wanderer.
Raster FixtureMap();

// The skin's pixel colour at (x, y), as the raster would hold it.
Rgb SkinPixel(TForm1& form, int x, int y);

QByteArray BytesOf(const std::vector<std::uint8_t>& bytes);
// A file's bytes; empty when it cannot be read.
QByteArray ReadBytes(const QString& path);

template <class T>
T* Control(QObject& form, const char* name) {
  return form.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace kestrava::window_test
