/*
 * Turns the command-line options that set up a world into a WorldOptions, then settles the state a
 * run begins from. The callbacks in WorldOptionRows write through a reference to the caller's
 * WorldOptions, so that object must outlive the table. StartingState reads the values and
 * given-flags they leave, so it comes after parsing.
 */
#include "WorldOptions.h"

#include <limits>

namespace kestrava {
namespace {

void ParseFactionList(std::string_view list, Switches& switches) {
  if (list.empty()) throw UsageError("--double needs at least one faction number");
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    // After the last comma `comma` is npos, and the count then exceeds what is left, so substr
    // takes the rest of the list.
    const std::string_view item = list.substr(start, comma - start);
    // The bound is wider than kFactionCount, so 21 reaches the check below and gets its message.
    // "3,7" sets doubleMove[2] and doubleMove[6].
    const auto number =
        ParseWholeNumber(item, std::numeric_limits<std::int32_t>::max(), "a faction");
    if (number < 1 || number > kFactionCount)
      throw UsageError("faction " + std::string(item) + " is outside 1 to 20");
    switches.doubleMove[number - 1] = true;
    if (comma == list.npos) break;
    start = comma + 1;
  }
}

}  // namespace

OptionTable WorldOptionRows(WorldOptions& world) {
  return {
      {"--map", "FILE", "starting raster, BMP or PNG; default: the built-in world map",
       [&world](const std::string& value) {
         if (value.empty()) throw UsageError("a file name must not be empty");
         world.mapFile = value;
       }},
      {"--seed", "N", "the generator's seed, 0 to 4294967295; default: the clock",
       [&world](const std::string& value) {
         world.seed = static_cast<std::uint32_t>(
             ParseWholeNumber(value, std::numeric_limits<std::uint32_t>::max(), "--seed"));
       }},
      {"--double", "LIST", "comma-separated factions 1 to 20 that spread twice per pixel",
       [&world](const std::string& value) {
         ParseFactionList(value, world.switches);
         world.doubleGiven = true;
       }},
      {"--favour", "", "the wanderer paints its trail in the capital's colour",
       [&world](const std::string&) {
         world.switches.favour = true;
         world.favourGiven = true;
       }},
      {"--plain", "", "with a save as --map: its picture alone, as a plain map",
       [&world](const std::string&) { world.pictureOnly = true; }},
  };
}

RunState StartingState(const WorldOptions& options, const std::optional<RunState>& saved,
                       std::uint32_t clockSeed) {
  RunState start = saved.value_or(RunState{});
  if (options.seed) {
    start.generator = *options.seed;
  } else if (!saved) {
    start.generator = clockSeed;
  }
  // A given list replaces the save's as a whole: a save that doubles faction 2, opened with
  // --double 5, doubles 5 alone.
  if (options.doubleGiven || !saved) start.switches.doubleMove = options.switches.doubleMove;
  if (options.favourGiven || !saved) start.switches.favour = options.switches.favour;
  return start;
}

OptionRow HelpRow(bool& help) {
  return {"--help", "", "print this text and exit", [&help](const std::string&) { help = true; },
          "-h"};
}

}  // namespace kestrava
