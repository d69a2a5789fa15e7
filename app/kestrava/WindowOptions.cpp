#include "WindowOptions.h"

namespace kestrava {

OptionTable WindowOptionRows(WorldOptions& options) {
  OptionTable rows = WorldOptionRows(options);
  rows.push_back(HelpRow(options.help));
  return rows;
}

WorldOptions ParseWindowOptions(const std::vector<std::string>& args) {
  WorldOptions options;
  ParseCommandLine(WindowOptionRows(options), args);
  return options;
}

const std::string& WindowUsageText() {
  static const std::string text = [] {
    WorldOptions unused;
    return UsageFromTable("kestrava", WindowOptionRows(unused));
  }();
  return text;
}

}  // namespace kestrava
