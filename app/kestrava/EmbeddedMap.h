#pragma once

#include <cstdint>
#include <vector>

namespace kestrava {

// The map's bytes (a BMP file) as ResData1 of the window stores them in the program's embedded
// TForm1 description, got through ResData1's GetStream without creating any control.
// Throws StreamingError if the description is missing or holds no ResData1.
std::vector<std::uint8_t> EmbeddedMapBytes();

}  // namespace kestrava
