/*
 * Builds the headings as UTF-8 text; the census heading ends with the switches heading, so both
 * name the switches alike.
 */
#include "PlotTitle.h"

#include "DigitGrouping.h"
#include "Legend.h"

namespace kestrava::simcli {

std::string SwitchesHeading(const Switches& switches) {
  std::string doubled;
  for (const Faction& f : kFactions) {
    // Faction numbers start at 1 and the switch array at 0: faction 14 reads doubleMove[13].
    if (!switches.doubleMove[f.number - 1]) continue;
    doubled += (doubled.empty() ? "" : ", ") + std::to_string(f.number);
  }
  return "double move: " + (doubled.empty() ? std::string("none") : doubled) + "  ·  favouritism " +
         (switches.favour ? "on" : "off");
}

std::string PlotHeading(const PlotTitle& title) {
  return "Census of " + title.map + "  ·  seed " + std::to_string(title.seed) + "  ·  " +
         GroupDigits(title.generations) + " generations  ·  " + SwitchesHeading(title.switches);
}

}  // namespace kestrava::simcli
