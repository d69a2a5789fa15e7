/*
 * Parses arguments and writes the usage text from one option table, so the two can't disagree on
 * names. ParseCommandLine runs handlers as it goes, so those before a bad argument have already
 * run when UsageError is thrown. ParseWholeNumber reads a number strictly and reports errors the
 * same way.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kestrava {
namespace {

constexpr std::size_t kUsageWidth = 80;

const OptionRow* Find(const OptionTable& table, std::string_view name) {
  const auto row = std::find_if(table.begin(), table.end(), [&](const OptionRow& r) {
    // Without the empty check, an empty argument would match the first option that has no alias.
    return r.name == name || (!r.alias.empty() && r.alias == name);
  });
  return row == table.end() ? nullptr : &*row;
}

std::string Synopsis(const OptionRow& row) {
  return row.argument.empty() ? row.name : row.name + " " + row.argument;
}

}  // namespace

void ParseCommandLine(const OptionTable& table, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Splits at the first equals sign, and only for names starting with two dashes: --a=b=c gives
    // the value b=c, and --a= gives an empty value rather than taking the next argument.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != name.npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionRow* row = Find(table, name);
    if (row == nullptr) throw UsageError("unknown option \"" + args[i] + "\"");
    if (row->argument.empty()) {
      if (inlineValue) throw UsageError(name + " takes no value");
      row->handle({});
    } else if (inlineValue) {
      row->handle(*inlineValue);
    } else {
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      // The next argument is taken as it stands, even if it starts with dashes, and the loop then
      // skips it.
      row->handle(args[++i]);
    }
  }
}

std::string UsageFromTable(std::string_view program, const OptionTable& table,
                           std::string_view footer) {
  const std::string lead = "usage: " + std::string(program);
  std::string text = lead;
  std::size_t column = text.size();
  for (const OptionRow& row : table) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "[" + std::string.
    std::string item = "[";
    item += Synopsis(row);
    item += ']';
    // The 1 is the space before the item; a wrapped line is indented to the width of the lead.
    if (column + 1 + item.size() > kUsageWidth) {
      text += '\n';
      text.append(lead.size(), ' ');
      column = lead.size();
    }
    text += " " + item;
    column += 1 + item.size();
  }
  text += "\n";
  std::size_t width = 0;
  for (const OptionRow& row : table) width = std::max(width, Synopsis(row).size());
  for (const OptionRow& row : table) {
    const std::string synopsis = Synopsis(row);
    text += "  " + synopsis + std::string(width + 2 - synopsis.size(), ' ') + row.help + "\n";
  }
  text += footer;
  return text;
}

std::int64_t ParseWholeNumber(std::string_view text, std::int64_t max, std::string_view what) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Malformed text is reported first. A run of digits too long for 64 bits still moves ptr to the
  // end, so it falls through to the limit message below.
  if (!digitsOnly || ec == std::errc::invalid_argument || ptr != end)
    throw UsageError(std::string(what) + " must be a whole number, not \"" + std::string(text) +
                     "\"");
  if (ec == std::errc::result_out_of_range || value > static_cast<std::uint64_t>(max))
    throw UsageError(std::string(what) + " must be at most " + std::to_string(max) + ", not " +
                     std::string(text));
  return static_cast<std::int64_t>(value);
}

}  // namespace kestrava
