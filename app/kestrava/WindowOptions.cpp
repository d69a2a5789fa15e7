/*
 * Builds one table of command-line options and feeds it to both the parser and the usage text, so
 * the two list the same options.
 */
#include "WindowOptions.h"

namespace kestrava {

OptionTable WindowOptionRows(WindowOptions& options) {
  OptionTable rows = WorldOptionRows(options);
  // The handler keeps a reference to `options`, so the table must not outlive it.
  rows.push_back({"--speed", "N", "generations/s: 5, 15, 30, 60 or 120; or timer (default), full",
                  [&options](const std::string& value) { options.speed = ParseSpeed(value); }});
  rows.push_back(HelpRow(options.help));
  return rows;
}

WindowOptions ParseWindowOptions(const std::vector<std::string>& args) {
  WindowOptions options;
  ParseCommandLine(WindowOptionRows(options), args);
  return options;
}

const std::string& WindowUsageText() {
  static const std::string text = [] {
    WindowOptions unused;
    return UsageFromTable("kestrava", WindowOptionRows(unused));
  }();
  return text;
}

}  // namespace kestrava
