// The command line's faults: exit 2 with the usage text, or exit 1 naming the file, and an
// existing output never damaged by a failed run.
#include <algorithm>

#include "Bmp.h"
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

// Runs the simulator through RunSim with arguments that must fail, and checks the exit code, both
// output streams and the files left behind. One table holds faults in the command line itself,
// which end in exit 2 with the usage text; the other holds well-formed commands that meet a bad
// file, which end in exit 1 without it. The last tests cover outputs that exist before a failing
// run, and the help text.
struct UsageFault {
  std::vector<std::string> args;
  std::string said;  // part of the message on standard error
};

// Quotes each argument, so that an empty value or a leading space, as in " 7", shows in the test
// output.
void PrintTo(const UsageFault& fault, std::ostream* os) {
  for (const auto& a : fault.args) *os << '"' << a << "\" ";
}

class UsageFaults : public SimCliTest, public ::testing::WithParamInterface<UsageFault> {};

TEST_P(UsageFaults, ExitTwoWithUsageText) {
  WriteMap(Path("map.bmp"), BoxedMap());
  // Complete and valid on its own, so the only fault is the one added. The --generations entries
  // repeat an option already given here, and the message must still be about their value.
  std::vector<std::string> args{"--map", Path("map.bmp"), "--generations", "1"};
  // The faulty arguments go last, so a bare "--seed" has nothing after it that could be taken as
  // its value.
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const SimRun run = RunSim(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("usage: kestrava-sim"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// Limits are probed one past the end: 4294967296 for a 32-bit seed, 2147483648 for a signed
// generation count. The 23-digit seed does not fit 64 bits either and must still get the same
// limit message. "Fast" shows that --sweep minds upper and lower case, while "end.JPEG" shows that
// the refusal of picture types does not.
INSTANTIATE_TEST_SUITE_P(
    Table, UsageFaults,
    ::testing::Values(
        UsageFault{{"--speed", "3"}, "unknown option \"--speed\""},
        UsageFault{{"map.bmp"}, "unknown option \"map.bmp\""},
        UsageFault{{"--seed"}, "--seed needs a value"},
        UsageFault{{"--out"}, "--out needs a value"}, UsageFault{{"--seed", "abc"}, "whole number"},
        UsageFault{{"--seed", "-1"}, "whole number"}, UsageFault{{"--seed", "+7"}, "whole number"},
        UsageFault{{"--seed", " 7"}, "whole number"},
        UsageFault{{"--seed", "0x10"}, "whole number"},
        UsageFault{{"--seed", "4294967296"}, "at most 4294967295"},
        UsageFault{{"--seed", "99999999999999999999999"}, "at most 4294967295"},
        UsageFault{{"--generations", "-5"}, "whole number"},
        UsageFault{{"--generations", "1e3"}, "whole number"},
        UsageFault{{"--generations", "2147483648"}, "at most 2147483647"},
        UsageFault{{"--double", "0"}, "faction 0 is outside 1 to 20"},
        UsageFault{{"--double", "3,21"}, "faction 21 is outside 1 to 20"},
        UsageFault{{"--double", "1,,2"}, "whole number"},
        UsageFault{{"--double", "x"}, "whole number"},
        UsageFault{{"--double", ""}, "at least one faction"},
        UsageFault{{"--favour=yes"}, "--favour takes no value"},
        UsageFault{{"--sweep", "quick"}, "--sweep is plain or fast, not \"quick\""},
        UsageFault{{"--sweep", "Fast"}, "--sweep is plain or fast"},
        UsageFault{{"--sweep"}, "--sweep needs a value"},
        UsageFault{{"--threads", "3"}, "--threads is 1 or 2, not \"3\""},
        UsageFault{{"--threads", "0"}, "--threads is 1 or 2"},
        UsageFault{{"--out", ""}, "must not be empty"},
        UsageFault{{"--out", "end.jpg"}, "JPEG is refused: lossy compression changes colours"},
        UsageFault{{"--out", "end.JPEG"}, "JPEG is refused"},
        UsageFault{{"--out", "end.webp"}, "WebP is refused"},
        UsageFault{{"--plot", "chart.jpg"}, "must end in .png"},
        UsageFault{{"--every", "5"}, "--every needs --frames"},
        UsageFault{{"--frames", "f", "--every", "0"}, "--every must be at least 1"},
        UsageFault{{"--frames", "f", "--every"}, "--every needs a value"}));

// One well-formed command and the file that stops it. Both args and file go through the same
// expansion, so they use the same MAP and DIR words.
struct FileFault {
  std::string name;
  std::vector<std::string> args;  // MAP stands for a readable map, DIR for the test's folder
  std::string file;               // the file the message must name
  std::string said;
};

void PrintTo(const FileFault& fault, std::ostream* os) { *os << fault.name; }

class FileFaults : public SimCliTest, public ::testing::WithParamInterface<FileFault> {};

TEST_P(FileFaults, ExitOneNamingTheFile) {
  WriteMap(Path("map.bmp"), BoxedMap());
  WriteText(Path("garbage.bmp"), "this is not a picture at all");
  auto bmp = WriteBmp(BoxedMap());
  // The front of the file stays intact and only its end is missing, which must be reported as
  // truncated, unlike the garbage file, which is no picture from its first byte.
  bmp.resize(bmp.size() - 10);
  WriteText(Path("short.bmp"), std::string(bmp.begin(), bmp.end()));
  std::filesystem::create_directory(Path("folder"));

  // The table is built before any test's folder exists, so paths are filled in here. "MAP" must be
  // the whole argument; "DIR/no/out.bmp" loses its first four characters and becomes "no/out.bmp"
  // inside the folder.
  auto expand = [&](std::string s) {
    if (s == "MAP") return Path("map.bmp");
    if (s.rfind("DIR/", 0) == 0) return Path(s.substr(4));
    return s;
  };
  std::vector<std::string> args{"--generations", "2"};
  for (const auto& a : GetParam().args) args.push_back(expand(a));
  const SimRun run = RunSim(args);
  EXPECT_EQ(run.exitCode, 1);
  // Expanded like the arguments, so the message must hold the full path and not just the file's
  // name.
  EXPECT_NE(run.err.find(expand(GetParam().file)), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  // Usage text would bury the real cause when the command itself was well formed.
  EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// The folder "no" is never created, so outputs inside it cannot be opened. "DIR/map.bmp/f" asks
// for a folder beneath an ordinary file. Entry names become test names and so may hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, FileFaults,
    ::testing::Values(
        FileFault{"MissingMap", {"--map", "DIR/none.bmp"}, "DIR/none.bmp", "No such file"},
        FileFault{"MapIsFolder", {"--map", "DIR/folder"}, "DIR/folder", "is a directory"},
        FileFault{"NotAPicture", {"--map", "DIR/garbage.bmp"}, "DIR/garbage.bmp", "not a"},
        FileFault{"TruncatedMap", {"--map", "DIR/short.bmp"}, "DIR/short.bmp", "truncated"},
        FileFault{"OutInMissingFolder",
                  {"--map", "MAP", "--out", "DIR/no/out.bmp"},
                  "DIR/no/out.bmp",
                  "cannot create"},
        FileFault{
            "OutIsFolder", {"--map", "MAP", "--out", "DIR/folder"}, "DIR/folder", "is a directory"},
        FileFault{"FramesBlockedByAFile",
                  {"--map", "MAP", "--frames", "DIR/map.bmp/f"},
                  "DIR/map.bmp/f",
                  "cannot create the frames folder"},
        FileFault{"PlotInMissingFolder",
                  {"--map", "MAP", "--plot", "DIR/no/p.png"},
                  "DIR/no/p.png",
                  "cannot create"},
        FileFault{"CensusInMissingFolder",
                  {"--map", "MAP", "--census", "DIR/no/c.csv"},
                  "DIR/no/c.csv",
                  "cannot create"}),
    [](const auto& test) { return test.param.name; });

// A run that fails after some outputs were opened leaves every existing output as it was and
// no temporary file behind.
TEST_F(SimCliTest, FailedRunKeepsExistingOutputs) {
  WriteMap(Path("map.bmp"), LivelyMap());
  // Begins with the BMP signature, so the file looks like a picture until the rest of its header
  // is wanted.
  WriteText(Path("garbage.bmp"), "BM but nothing more");
  const std::string oldOut = "old picture bytes\n";
  const std::string oldCensus = "old census\n1,2,3\n";
  WriteText(Path("out.bmp"), oldOut);
  WriteText(Path("census.csv"), oldCensus);
  // A folder sitting under the name of generation 10's frame makes that frame impossible to write,
  // while generation 5's can still be written. The call creates the frames folder as well.
  std::filesystem::create_directories(Path("frames/frame-0000000010.png"));
  // Taken once the old files are in place, so a leftover temporary file shows up as a difference.
  // The listing must leave out what is inside frames, since the last run adds a picture there.
  const auto before = FilesInDir();

  // The failures come at different moments: reading the map, opening the picture, opening the
  // census, and in the middle of the run. The second and third swap which output is bad, so each
  // existing file is once the neighbour of a failing one.
  const std::vector<std::vector<std::string>> failing{
      {"--map", Path("garbage.bmp"), "--out", Path("out.bmp"), "--census", Path("census.csv")},
      {"--map", Path("map.bmp"), "--census", Path("census.csv"), "--out", Path("no/out.bmp")},
      {"--map", Path("map.bmp"), "--out", Path("out.bmp"), "--census", Path("no/census.csv")},
      // A frame that cannot be written ends the run half-way.
      {"--map", Path("map.bmp"), "--out", Path("out.bmp"), "--census", Path("census.csv"),
       "--generations", "40", "--frames", Path("frames"), "--every", "5"},
  };
  for (const auto& args : failing) {
    const SimRun run = RunSim(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Checked after each run, so the failing command is the one whose message or listing appears,
    // and compared by content because a file can be replaced under the same name.
    EXPECT_EQ(ReadText(Path("out.bmp")), oldOut);
    EXPECT_EQ(ReadText(Path("census.csv")), oldCensus);
    EXPECT_EQ(FilesInDir(), before);
  }
  // Frames finished before the failure stay: this one proves that the last run got past its start.
  EXPECT_TRUE(std::filesystem::exists(Path("frames/frame-0000000005.png")));
  // Just two entries: the picture of generation 5 and the blocking folder of generation 10. A
  // leftover temporary file or a frame from a later generation would raise the number.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("frames")), {}), 2);
}

TEST_F(SimCliTest, HelpPrintsUsageAndSucceeds) {
  // Help needs no map, and its usage text goes to standard output, whereas a faulty command sends
  // it to standard error.
  const SimRun run = RunSim({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("usage: kestrava-sim"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace kestrava::simcli_test
