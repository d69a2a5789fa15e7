#pragma once

#include <QString>
#include <cstdint>

namespace kestrava {

// A census box's text: the count grouped by threes with the user's locale's thousands
// separator, but never the locale's digits or its grouping.
QString CensusText(std::int32_t count);

}  // namespace kestrava
