#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "Sweep.h"

namespace kestrava::simcli {

struct RunResult {
  std::uint32_t startSeed = 0;
  std::uint32_t finalSeed = 0;
  std::int64_t generations = 0;
  double seconds = 0;
  Census census{};  // of the last generation; all zero when none ran
};

void PrintSummary(std::ostream& out, const RunResult& result);

// The CSV header: "generation," and the twenty captions.
std::string CensusCsvHeader();
std::string CensusCsvLine(std::int64_t generation, const Census& census);

// Columns a UTF-8 text takes on a terminal: East Asian characters are two wide.
int DisplayWidth(const std::string& text);

}  // namespace kestrava::simcli
