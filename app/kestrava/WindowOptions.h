#pragma once

#include <string>
#include <vector>

#include "WorldOptions.h"

namespace kestrava {

// kestrava's command line: the world's options and --help, nothing of the simulator's own.
OptionTable WindowOptionRows(WorldOptions& options);

WorldOptions ParseWindowOptions(const std::vector<std::string>& args);

const std::string& WindowUsageText();

}  // namespace kestrava
