#pragma once

#include <string>

#include "Raster.h"

namespace kestrava::bench {

// The program's world map from assets/, or, while that picture is missing, a stand-in of the
// same size and make-up: a sea frame, land masses joined by routes, twenty faction seeds.
Raster WorldMap(std::string* origin);

}  // namespace kestrava::bench
