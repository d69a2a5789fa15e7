#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

// A command line that cannot be run; exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One row of a program's option table, which gives both the parser and the usage text.
struct OptionRow {
  std::string name;      // "--seed"
  std::string argument;  // "N"; empty for an option that takes no value
  std::string help;      // one line for the usage text
  std::function<void(const std::string& value)> handle;  // throws UsageError on a bad value
  std::string alias = {};                                // "-h"; empty for none
};

using OptionTable = std::vector<OptionRow>;

// Runs each argument's handler in order. "--name=value" and "--name value" are the same;
// an unknown name, a missing value or a value given to an option without one is a UsageError.
void ParseCommandLine(const OptionTable& table, const std::vector<std::string>& args);

// "usage: PROGRAM [--a X] [--b] ..." wrapped to 80 columns, then one aligned help line per
// option, then `footer`.
std::string UsageFromTable(std::string_view program, const OptionTable& table,
                           std::string_view footer = {});

// Plain decimal digits only: no sign, no spaces, no hex, nothing after the number. `what`
// names the value in the message.
std::int64_t ParseWholeNumber(std::string_view text, std::int64_t max, std::string_view what);

}  // namespace kestrava
