#pragma once

#include <QString>
#include <cstdint>

namespace kestrava {

// A census count in the format "#,##0": ASCII digits grouped by threes with the given
// separator, no fraction, "0" for zero.
QString CensusText(std::int32_t count, const QString& groupSeparator);

// The same with the user's locale's thousands separator.
QString CensusText(std::int32_t count);

}  // namespace kestrava
