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
  // Set when a signal stopped the run after `generations` of `requested` generations.
  bool interrupted = false;
  std::int64_t requested = 0;
  // The command line that runs the rest, or why there is none.
  std::string resume;
};

void PrintSummary(std::ostream& out, const RunResult& result);

// "interrupted at generation G of N" and how to resume, for the summary and for --quiet.
std::string InterruptionText(const RunResult& result);

// A word as a POSIX shell reads it back: quoted when it holds anything but safe characters.
std::string ShellWord(const std::string& word);

// The CSV header: "generation," and the twenty captions.
std::string CensusCsvHeader();
std::string CensusCsvLine(std::int64_t generation, const Census& census);

// Columns a UTF-8 text takes on a terminal: East Asian characters are two wide.
int DisplayWidth(const std::string& text);

}  // namespace kestrava::simcli
