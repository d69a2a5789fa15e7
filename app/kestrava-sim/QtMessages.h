#pragma once

namespace kestrava::simcli {

// Qt's warnings (libpng's complaints about a damaged file, a missing runtime folder) are
// not the user's concern: the tool reports every fault in its own words, and --quiet must
// print nothing but errors. Only Qt's errors still reach standard error.
void ShowQtErrorsOnly();

}  // namespace kestrava::simcli
