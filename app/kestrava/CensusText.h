#pragma once

#include <QString>
#include <cstdint>

namespace kestrava {

// A census box's text, and the status line's generation: the count grouped by threes with the
// user's locale's thousands separator, but never the locale's digits or its grouping.
QString CensusText(std::int64_t count);

}  // namespace kestrava
