#pragma once

#include <string>
#include <vector>

#include "Speed.h"
#include "WorldOptions.h"

namespace kestrava {

// kestrava's command line: the world's options, the speed it starts at, and --help; nothing of
// the simulator's own.
struct WindowOptions : WorldOptions {
  Speed speed = kTimerSpeed;
};

OptionTable WindowOptionRows(WindowOptions& options);

WindowOptions ParseWindowOptions(const std::vector<std::string>& args);

const std::string& WindowUsageText();

}  // namespace kestrava
