#pragma once

#include "Options.h"

namespace kestrava::simcli {

// What stands for standard output in --out and --census.
inline constexpr const char* kStandardOutputName = "-";

// UsageError when two outputs name one file (links resolved), when an output names the map
// being read, or when a picture would go to a terminal. Character devices such as /dev/null
// may take several outputs.
void CheckOutputNames(const Options& options);

// "-", or another name for what standard output is: such an output is written to standard
// output directly, as "-" is, never renamed over.
bool IsStandardOutput(const std::string& name);
// Whether any output goes to standard output, which then carries no summary.
bool WritesToStandardOutput(const Options& options);

}  // namespace kestrava::simcli
