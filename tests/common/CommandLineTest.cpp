// The option tables: what each program accepts and refuses, the usage text they give, and
// the README's option lists kept in step with them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Options.h"
#include "WindowOptions.h"

namespace kestrava {
namespace {

// One row of the table: a command line without the program's name, and a fragment its refusal must
// contain.
struct Fault {
  std::vector<std::string> args;
  std::string said;  // part of the message
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row as its arguments.
// The quotes keep an empty argument and the trailing space of "7 " visible.
void PrintTo(const Fault& fault, std::ostream* os) {
  for (const auto& a : fault.args) *os << '"' << a << "\" ";
}

// Faults of the world's options, refused alike by both programs.
class WorldFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(WorldFaults, BothProgramsRefuse) {
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and the braced list could not be deduced.
  for (const auto& parse : {+[](const std::vector<std::string>& a) { simcli::ParseOptions(a); },
                            +[](const std::vector<std::string>& a) { ParseWindowOptions(a); }}) {
    try {
      parse(GetParam().args);
      // Records the failure and goes on, so the second parser is tried even when the first accepts
      // the arguments.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(GetParam().said), std::string::npos) << e.what();
    }
  }
}

// The rows sit just past the limits: 4294967296 is one more than 32 bits hold, and factions 0 and
// 21 border the range 1 to 20. The seed of nines overflows 64 bits too and must get the same
// message.
INSTANTIATE_TEST_SUITE_P(
    Table, WorldFaults,
    ::testing::Values(
        Fault{{"map.bmp"}, "unknown option \"map.bmp\""}, Fault{{"--seed"}, "--seed needs a value"},
        Fault{{"--map"}, "--map needs a value"}, Fault{{"--map", ""}, "must not be empty"},
        Fault{{"--map="}, "must not be empty"}, Fault{{"--seed", "abc"}, "whole number"},
        Fault{{"--seed", "-1"}, "whole number"}, Fault{{"--seed", "+7"}, "whole number"},
        Fault{{"--seed", "7 "}, "whole number"}, Fault{{"--seed", "0x10"}, "whole number"},
        Fault{{"--seed", "4294967296"}, "at most 4294967295"},
        Fault{{"--seed=99999999999999999999999"}, "at most 4294967295"},
        Fault{{"--double", "0"}, "faction 0 is outside 1 to 20"},
        Fault{{"--double", "3,21"}, "faction 21 is outside 1 to 20"},
        Fault{{"--double", "1,,2"}, "whole number"}, Fault{{"--double", "2,"}, "whole number"},
        Fault{{"--double", ""}, "at least one faction"},
        Fault{{"--favour=yes"}, "--favour takes no value"},
        Fault{{"--help=1"}, "--help takes no value"}));

// The simulator's own options are unknown to the window, and the window's speed to the
// simulator.
TEST(WindowOptions, SimulatorOnlyOptionsAreUnknown) {
  for (const char* name :
       {"--generations", "--out", "--census", "--plot", "--frames", "--every", "--quiet"}) {
    EXPECT_THROW(ParseWindowOptions({name, "1"}), UsageError) << name;
  }
  EXPECT_THROW(simcli::ParseOptions({"--speed", "30"}), UsageError);
}

TEST(WindowOptions, SpeedTakesTheMenusSpeedsAndRefusesAnythingElse) {
  EXPECT_EQ(ParseWindowOptions({}).speed, kTimerSpeed);
  // SpeedWord's text is fed back to the parser, so a speed added to kSpeeds is covered here
  // without a new line.
  for (const Speed& speed : kSpeeds) {
    EXPECT_EQ(ParseWindowOptions({"--speed", SpeedWord(speed)}).speed, speed) << SpeedWord(speed);
  }
  EXPECT_EQ(ParseWindowOptions({"--speed=30"}).speed, (Speed{Speed::Kind::Paced, 30}));
  // "05" and "30 " would pass if the text were read as a number, and "Full" if case were ignored;
  // the word has to match exactly.
  for (const char* bad : {"0", "10", "-5", "05", "30 ", "Full", "", "1ms"}) {
    try {
      ParseWindowOptions({"--speed", bad});
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()),
                "--speed must be one of 5, 15, 30, 60, 120, timer, full, not \"" +
                    std::string(bad) + "\"");
    }
  }
  EXPECT_THROW(ParseWindowOptions({"--speed"}), UsageError);
}

TEST(WorldOptions, ValuesAndWhetherSwitchesWereGiven) {
  const WorldOptions none = ParseWindowOptions({});
  EXPECT_FALSE(none.mapFile || none.seed || none.doubleGiven || none.favourGiven || none.help);

  // The value starts after the first equals sign, so a=b.png survives whole. Repeated --double
  // options add up: 3, 7 and 20 count from 1 and land at indices 2, 6 and 19.
  const WorldOptions world = ParseWindowOptions(
      {"--map=a=b.png", "--seed", "4294967295", "--double", "3,7", "--double=20", "--favour"});
  EXPECT_EQ(world.mapFile, "a=b.png");
  EXPECT_EQ(world.seed, 4294967295u);
  EXPECT_TRUE(world.doubleGiven);
  EXPECT_TRUE(world.favourGiven);
  Switches expected;
  expected.doubleMove[2] = expected.doubleMove[6] = expected.doubleMove[19] = true;
  expected.favour = true;
  EXPECT_EQ(world.switches, expected);

  // Seed 0 is a given value, distinct from the empty seed checked above.
  EXPECT_EQ(ParseWindowOptions({"--seed", "0"}).seed, 0u);
  EXPECT_TRUE(ParseWindowOptions({"-h"}).help);
  // A value that looks like an option is still the value.
  EXPECT_EQ(ParseWindowOptions({"--map", "--favour"}).mapFile, "--favour");
}

TEST(UsageText, NamesEveryOptionWithinEightyColumns) {
  for (const auto& [text, program] : {std::pair{simcli::UsageText(), "usage: kestrava-sim "},
                                      std::pair{WindowUsageText(), "usage: kestrava "}}) {
    EXPECT_EQ(text.rfind(program, 0), 0u) << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  WindowOptions window;
  for (const OptionRow& row : WindowOptionRows(window)) {
    EXPECT_NE(WindowUsageText().find("  " + row.name), std::string::npos) << row.name;
  }
  simcli::Options sim;
  for (const OptionRow& row : simcli::OptionRows(sim)) {
    EXPECT_NE(simcli::UsageText().find("[" + row.name), std::string::npos) << row.name;
    EXPECT_NE(simcli::UsageText().find(row.help), std::string::npos) << row.name;
  }
}

// The option list of a README section: the first cell of each "| `--name ARG` | ..." row.
std::vector<std::string> ReadmeOptions(const std::string& section) {
  // If the README cannot be opened the loop never runs, and the empty list then differs from the
  // tables.
  std::ifstream file(KESTRAVA_README);
  std::vector<std::string> options;
  bool inside = false;
  for (std::string line; std::getline(file, line);) {
    // Each second-level heading decides anew; a "### " line does not match the prefix, so
    // subsections stay part of the section.
    if (line.rfind("## ", 0) == 0) inside = line == "## " + section;
    if (inside && line.rfind("| `--", 0) == 0) {
      // Index 3 is just past the opening backtick. In a row for --seed N the closing one is at 11,
      // which leaves the 8 characters between them.
      const auto end = line.find('`', 3);
      options.push_back(line.substr(3, end - 3));
    }
  }
  return options;
}

std::vector<std::string> Synopses(const OptionTable& table) {
  std::vector<std::string> out;
  for (const OptionRow& row : table)
    out.push_back(row.argument.empty() ? row.name : row.name + " " + row.argument);
  return out;
}

// The vectors are compared in order, so the README must list the options in the tables' order.
TEST(Readme, OptionListsFollowTheTables) {
  simcli::Options sim;
  EXPECT_EQ(ReadmeOptions("The headless simulator"), Synopses(simcli::OptionRows(sim)));
  WindowOptions window;
  EXPECT_EQ(ReadmeOptions("The window"), Synopses(WindowOptionRows(window)));
}

}  // namespace
}  // namespace kestrava
