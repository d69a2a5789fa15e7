/*
 * Matches a pixel's exact colour against the legend's constants, the grounds before the factions;
 * a colour that matches nothing gives faction 0 and class Inert.
 */
#include "Legend.h"

namespace kestrava {

int FactionOf(Rgb c) {
  for (const Faction& f : kFactions) {
    if (f.colour == c) return f.number;
  }
  return 0;
}

ColourClass ClassOf(Rgb c) {
  if (c == kSea) return ColourClass::Sea;
  if (c == kMountain) return ColourClass::Mountain;
  if (c == kOpenLand) return ColourClass::OpenLand;
  if (c == kRoute) return ColourClass::Route;
  if (c == kWanderer) return ColourClass::Wanderer;
  if (c == kSkip) return ColourClass::Skip;
  if (FactionOf(c) != 0) return ColourClass::Faction;
  return ColourClass::Inert;
}

}  // namespace kestrava
