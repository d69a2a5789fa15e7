#pragma once

#include <QByteArray>

namespace kestrava {

// The map's bytes (a BMP file) as ResData1 of the window stores them in the program's embedded
// TForm1 description, got through ResData1's GetStream without creating any control; they are
// not copied out of the program.
// Throws StreamingError if the description is missing or holds no ResData1.
QByteArray EmbeddedMapBytes();

}  // namespace kestrava
