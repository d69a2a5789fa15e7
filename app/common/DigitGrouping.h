#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrava {

// A count as "#,##0" formats it: ASCII digits grouped by threes with `separator` (UTF-8)
// between the groups, a leading '-' below zero, "0" for zero. The window's census boxes and
// the simulator's charts and meters all show counts this way.
std::string GroupDigits(std::int64_t count, std::string_view separator = ",");

}  // namespace kestrava
