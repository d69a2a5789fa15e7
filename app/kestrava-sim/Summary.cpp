/*
 * Formats a run's results as text for the terminal, for CSV and for a shell command line.
 * PrintSummary goes over the factions twice, first for the widest caption and then to print, so
 * that the counts line up. Widths are measured in terminal columns, not bytes.
 */
#include "Summary.h"

#include <cstdio>

namespace kestrava::simcli {

int DisplayWidth(const std::string& text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of a UTF-8 sequence, so the text must be valid UTF-8. An
    // ASCII letter followed by one three-byte kanji is 4 bytes and 1 + 2 = 3 columns.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Everything from U+1100 up that this program prints is full-width (kana and kanji).
    width += length >= 3 ? 2 : 1;
    i += static_cast<std::size_t>(length);
  }
  return width;
}

void PrintSummary(std::ostream& out, const RunResult& result) {
  out << "seed        " << result.startSeed << "\n";
  out << "generations " << result.generations << "\n";
  char speed[64];
  // A run too short to measure prints "-" instead of dividing by zero.
  if (result.seconds > 0) {
    std::snprintf(speed, sizeof speed, "%.1f generations/s", result.generations / result.seconds);
  } else {
    std::snprintf(speed, sizeof speed, "-");
  }
  out << "speed       " << speed << "\n";
  out << "final seed  " << result.finalSeed << "\n";
  if (result.interrupted) out << InterruptionText(result);

  int captionWidth = 0;
  for (const Faction& f : kFactions)
    captionWidth = std::max(captionWidth, DisplayWidth(std::string(f.caption)));
  for (const Faction& f : kFactions) {
    const std::string caption(f.caption);
    char number[8];
    std::snprintf(number, sizeof number, "%2d ", f.number);
    char count[16];
    std::snprintf(count, sizeof count, "%8d", result.census[f.number - 1]);
    out << number << caption << std::string(captionWidth - DisplayWidth(caption), ' ') << count
        << "\n";
  }
}

std::string InterruptionText(const RunResult& result) {
  return "interrupted at generation " + std::to_string(result.generations) + " of " +
         std::to_string(result.requested) + "\nresume      " + result.resume + "\n";
}

std::string ShellWord(const std::string& word) {
  // An empty word needs quotes as well, or the shell would drop the argument.
  const bool safe = !word.empty() && word.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "abcdefghijklmnopqrstuvwxyz"
                                         "0123456789@%+=:,./_-") == word.npos;
  if (safe) return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and opens
  // it again: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CensusCsvHeader() {
  std::string line = "generation";
  for (const Faction& f : kFactions) {
    line += ',';
    line += f.caption;
  }
  return line + "\n";
}

std::string CensusCsvLine(std::int64_t generation, const Census& census) {
  std::string line = std::to_string(generation);
  // Counts go out in array order, where faction n is at n - 1. They stand under the right captions
  // as long as kFactions lists the factions by number.
  for (const std::int32_t count : census) {
    line += ',';
    line += std::to_string(count);
  }
  return line + "\n";
}

}  // namespace kestrava::simcli
