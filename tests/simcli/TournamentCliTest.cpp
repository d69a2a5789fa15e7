// kestrava-sim --seeds and --tally from outside: each world is the single run of its seed,
// shards under GNU parallel tally to the whole, and faults are one clear line.
#include <csignal>
#include <cstdlib>
#include <map>

#include "Legend.h"
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

// Everything after the live run's own lines (map file, speed), which --tally repeats.
std::string TableOf(const std::string& out) {
  // Two outputs that both lack the table would compare equal as "", so a caller comparing two
  // results must first check that one is not empty.
  const auto at = out.find("worlds       ");
  return at == out.npos ? "" : out.substr(at);
}

std::vector<std::vector<std::string>> Rows(const std::filesystem::path& summary) {
  auto lines = ReadCsv(summary);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

class Tournament : public SimCliTest {
 protected:
  // The base class goes first because it makes the folder that Path points into.
  void SetUp() override {
    SimCliTest::SetUp();
    WriteMap(Path("map.bmp"), LivelyMap());
  }
  // A tournament on the lively map with switches that matter.
  std::vector<std::string> Args(const std::string& seeds, std::vector<std::string> more = {}) {
    // The extra arguments follow the seeds, so `more` may end in an option that takes several
    // values. The seeds are passed on as text, which lets the GNU parallel test put its "{}"
    // there.
    std::vector<std::string> args{"--map",    Path("map.bmp"), "--generations", "35",
                                  "--double", "1,14",          "--seeds",       seeds};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST_F(Tournament, EachRowIsTheSingleRunOfItsSeed) {
  const SimRun run = RunSim(Args("3-7", {"--jobs", "3", "--summary", Path("s.csv")}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto lines = ReadCsv(Path("s.csv"));
  // The header and one row for each of the seeds 3 to 7.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0][0], "seed");
  EXPECT_EQ(lines[0][21], "final seed");
  EXPECT_EQ(lines[0][22], "leader");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string seed = std::to_string(2 + i);
    EXPECT_EQ(lines[i][0], seed);
    const SimRun alone = RunSim({"--map", Path("map.bmp"), "--generations", "35", "--double",
                                 "1,14", "--seed", seed, "--census", Path("c.csv")});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    const auto census = ReadCsv(Path("c.csv"));
    // The header and 35 generations; the last line is the census the tournament row must repeat.
    ASSERT_EQ(census.size(), 36u);
    // Column 0 is the generation in one file and the seed in the other, so the comparison starts
    // at column 1. It runs for the length of the census line, which leaves the summary's further
    // columns to other checks.
    EXPECT_TRUE(std::equal(census.back().begin() + 1, census.back().end(), lines[i].begin() + 1))
        << "seed " << seed;
    EXPECT_EQ(lines[i][21], FinalSeed(alone.out)) << "seed " << seed;
  }
  EXPECT_NE(lines[1], lines[2]);
}

TEST_F(Tournament, SummaryAndTableDoNotDependOnJobs) {
  std::string summary, table;
  for (const char* jobs : {"1", "2", "7"}) {
    const SimRun run = RunSim(Args("0-19", {"--jobs", jobs, "--summary", Path("s.csv")}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The run with one job sets the reference. Its text is kept in memory because the next run
    // writes to the same s.csv.
    if (summary.empty()) {
      summary = ReadText(Path("s.csv"));
      table = TableOf(run.out);
      ASSERT_NE(table, "");
      continue;
    }
    EXPECT_EQ(ReadText(Path("s.csv")), summary) << jobs << " jobs";
    EXPECT_EQ(TableOf(run.out), table) << jobs << " jobs";
  }
}

TEST_F(Tournament, ShardsUnderGnuParallelTallyToTheWholeRun) {
  const std::string parallel = KESTRAVA_GNU_PARALLEL;
  // A missing tool fails the test instead of skipping it, so the sharding promise cannot go
  // unchecked unnoticed.
  ASSERT_FALSE(parallel.empty()) << "GNU parallel is missing; tools/install-deps.sh installs it";
  const SimRun whole = RunSim(Args("0-13", {"--summary", Path("whole.csv")}));
  ASSERT_EQ(whole.exitCode, 0) << whole.err;

  // With --halt now,fail=1 the first failing shard ends the others and makes the whole command
  // fail, which std::system then reports.
  std::string command = parallel + " --will-cite --halt now,fail=1 " KESTRAVA_SIM_EXE;
  // GNU parallel puts the seed range in place of {} and the job's number in place of {#}:
  // shard1.csv gets seeds 0-6 and shard2.csv seeds 7-13, whichever ends first.
  for (const std::string& a : Args("{}", {"--quiet", "--summary", Path("shard{#}.csv")}))
    command += " '" + a + "'";
  command += " ::: 0-6 7-13 > " + Path("parallel.out") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(Path("parallel.out"));

  // The shards are given in reverse, so the table must not depend on the order of the files.
  const SimRun tally =
      RunSim({"--tally", Path("shard2.csv"), Path("shard1.csv"), "--plot", Path("tally.png")});
  ASSERT_EQ(tally.exitCode, 0) << tally.err;
  // Compared with the whole output, so --tally may print nothing besides the table.
  EXPECT_EQ(tally.out, TableOf(whole.out));
  auto rows = Rows(Path("shard1.csv"));
  const auto second = Rows(Path("shard2.csv"));
  rows.insert(rows.end(), second.begin(), second.end());
  // Shard 1 followed by shard 2 is seed order 0 to 13, so the joined rows must match the undivided
  // run field by field.
  EXPECT_EQ(rows, Rows(Path("whole.csv")));
  EXPECT_EQ(LoadImage(Path("tally.png")).size(), QSize(1600, 900));
}

TEST_F(Tournament, TallyRefusesSummariesThatDoNotBelongTogether) {
  // Each summary differs from a.csv in one way that matters: overlap.csv shares seed 3, longer.csv
  // has one generation more, and world.csv is played without --map. The last two use seed 9, which
  // a.csv lacks, so a shared seed cannot be the reason they are refused.
  ASSERT_EQ(RunSim(Args("0-3", {"--summary", Path("a.csv")})).exitCode, 0);
  ASSERT_EQ(RunSim(Args("3-5", {"--summary", Path("overlap.csv")})).exitCode, 0);
  ASSERT_EQ(RunSim({"--map", Path("map.bmp"), "--generations", "36", "--double", "1,14", "--seeds",
                    "9", "--summary", Path("longer.csv")})
                .exitCode,
            0);
  ASSERT_EQ(RunSim({"--generations", "35", "--double", "1,14", "--seeds", "9", "--summary",
                    Path("world.csv")})
                .exitCode,
            0);
  WriteMap(Path("other.bmp"), BoxedMap());
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"--tally", Path("a.csv"), Path("overlap.csv")},
       "seed 3 is in both " + Path("a.csv") + " and " + Path("overlap.csv")},
      {{"--tally", Path("a.csv"), Path("longer.csv")},
       Path("longer.csv") + ": a tournament of 36 generations, not 35 as in " + Path("a.csv")},
      {{"--tally", Path("a.csv"), Path("world.csv")},
       Path("world.csv") + ": a tournament played on another map than " + Path("a.csv")},
      {{"--tally", Path("a.csv"), "--generations", "110"},
       Path("a.csv") + ": a tournament of 35 generations, not 110 as asked"},
      {{"--tally", Path("a.csv"), "--map", Path("other.bmp")},
       Path("a.csv") + ": a tournament played on another map than " + Path("other.bmp")},
      {{"--tally", Path("a.csv"), "--favour"}, "favouritism off, not double move: none"},
      {{"--tally", Path("map.bmp")}, Path("map.bmp") + ": not a tournament summary"},
      {{"--tally", Path("missing.csv")}, Path("missing.csv")},
  };
  for (const Case& c : cases) {
    const SimRun run = RunSim(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.said;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // Exactly one line: a second message, or a usage text after the first, would fail here.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // The same settings spelled out are accepted, and the order in the --double list does not
  // matter: "14,1" matches a summary made with "1,14".
  const SimRun right = RunSim({"--tally", Path("a.csv"), "--map", Path("map.bmp"), "--generations",
                               "35", "--double", "14,1"});
  EXPECT_EQ(right.exitCode, 0) << right.err;
}

// Where a faction's bars stand: solid 4 x 4 blocks of its exact colour, which antialiased
// text and lines never make.
std::vector<QPoint> Blocks(const QImage& plot, Rgb colour) {
  // qRgb sets alpha to 255, and so does pixel() on an RGB32 image. The plot must be converted to
  // that format first, or equal colours could compare unequal.
  const QRgb wanted = qRgb(colour.r, colour.g, colour.b);
  std::vector<QPoint> blocks;
  // Steps of 2 find any solid area at least 5 pixels wide and high, wherever it starts: a bar over
  // x = 7 to 11 is found at x = 8. Blocks overlap, so their number says nothing about the number
  // of bars.
  for (int y = 0; y + 4 <= plot.height(); y += 2) {
    for (int x = 0; x + 4 <= plot.width(); x += 2) {
      bool solid = true;
      for (int dy = 0; dy < 4 && solid; ++dy) {
        for (int dx = 0; dx < 4 && solid; ++dx) solid = plot.pixel(x + dx, y + dy) == wanted;
      }
      if (solid) blocks.emplace_back(x, y);
    }
  }
  return blocks;
}

TEST_F(Tournament, PlotHasAFactionsBarsInItsRowAtItsCounts) {
  const SimRun run = RunSim(Args("0-9", {"--plot", Path("t.png"), "--summary", Path("s.csv")}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const QImage plot = LoadImage(Path("t.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(plot.size(), QSize(1600, 900));
  std::map<int, int> most;  // a faction's largest final count over the worlds
  for (const auto& row : Rows(Path("s.csv"))) {
    for (const Faction& f : kFactions)
      most[f.number] = std::max(most[f.number], std::stoi(row[f.number]));
  }
  // Rows in faction order; on the shared count axis, a faction's rightmost bar is further
  // right the larger its largest count, and those that died out in every world stand at zero.
  int lastTop = -1;
  std::map<int, int> rightmost;  // by largest count
  for (const Faction& f : kFactions) {
    if (f.number == 14) continue;  // black, like the axes and text
    const auto blocks = Blocks(plot, f.colour);
    // Even a faction with no pixels left in any world needs a visible bar, the one at zero.
    ASSERT_FALSE(blocks.empty()) << "faction " << f.number;
    int top = plot.height(), right = 0;
    for (const QPoint& p : blocks) {
      top = std::min(top, p.y());
      right = std::max(right, p.x());
    }
    EXPECT_GT(top, lastTop) << "faction " << f.number << " out of order";
    lastTop = top;
    // Factions with the same largest count share an entry, which keeps the rightmost of their
    // bars. The map is sorted by count, so the loop below walks from the smallest count to the
    // largest.
    rightmost[most[f.number]] = std::max(rightmost[most[f.number]], right);
  }
  ASSERT_EQ(rightmost.begin()->first, 0) << "the lively map has factions that never spread";
  ASSERT_GE(rightmost.size(), 2u);
  // Equal positions are allowed, because blocks are sampled every 2 pixels and close counts can
  // land on the same one.
  for (auto it = std::next(rightmost.begin()); it != rightmost.end(); ++it)
    EXPECT_GE(it->second, std::prev(it)->second) << "largest count " << it->first;
  // Without this, a plot with all bars piled up at zero would pass the loop above. The gap must
  // exceed 500 of the plot's 1600 pixels.
  EXPECT_GT(rightmost.rbegin()->second, rightmost.begin()->second + 500);
}

TEST_F(Tournament, ZeroAndSingleSeedRanges) {
  // The largest seed there is, 2^32 - 1: a 32-bit counter stepping past it would wrap to 0 and
  // never end. A number without a dash is a range of one.
  const SimRun one = RunSim(Args("4294967295", {"--summary", Path("s.csv")}));
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(Rows(Path("s.csv")).size(), 1u);
  EXPECT_EQ(Rows(Path("s.csv"))[0][0], "4294967295");
  EXPECT_NE(one.out.find("worlds       1 (seeds 4294967295 to 4294967295)"), std::string::npos)
      << one.out;
}

class TournamentStop : public Tournament, public ::testing::WithParamInterface<int> {};

// A stop signal drops the worlds under way and keeps the finished ones in the summary.
TEST_P(TournamentStop, KeepsFinishedWorldsAndExitsBySignal) {
  // Both ends count, which makes 4000000001 worlds, far too many to finish before the signal
  // comes.
  SimProcess sim(Args("0-4000000000", {"--jobs", "2", "--summary", Path("s.csv")}));
  // Rows reach the temporary summary in buffer-fulls; the first shows that worlds finished.
  ASSERT_TRUE(PollUntil(
      [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
          const std::string name = entry.path().filename().string();
          // rfind with position 0 tests for a prefix: the temporary file's name starts with a dot
          // and the summary's name, whatever follows. The final s.csv does not match.
          if (name.rfind(".s.csv", 0) == 0 && entry.file_size() > 1000) return true;
        }
        return false;
      },
      60));
  sim.Signal(GetParam());
  const SimRun run = sim.Wait();
  // SIGINT (2) gives 130 and SIGTERM (15) gives 143.
  EXPECT_EQ(run.exitCode, 128 + GetParam()) << run.err;
  const auto rows = Rows(Path("s.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(
      run.err.find("stopped: " + std::to_string(rows.size()) + " of 4000000001 worlds finished"),
      std::string::npos)
      << run.err;
  // Seeds must rise but may have gaps, since a world dropped under way can have a lower seed than
  // one that finished on the other thread.
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_LT(std::stoul(rows[i - 1][0]), std::stoul(rows[i][0]));
  EXPECT_NE(run.out.find("worlds       " + std::to_string(rows.size()) + " (seeds 0 to "),
            std::string::npos)
      << run.out;
  // The last world kept is whole: the same as its single run.
  const SimRun alone = RunSim({"--map", Path("map.bmp"), "--generations", "35", "--double", "1,14",
                               "--seed", rows.back()[0], "--quiet", "--census", Path("c.csv")});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  const auto census = ReadCsv(Path("c.csv"));
  EXPECT_TRUE(std::equal(census.back().begin() + 1, census.back().end(), rows.back().begin() + 1));
  // The temporary summary is gone; c.csv comes from the single run just above.
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"c.csv", "map.bmp", "s.csv"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, TournamentStop, ::testing::Values(SIGINT, SIGTERM));

// One wrong command line and a piece of the message it must give. An argument "OUT" stands for a
// file in the test's folder, whose path is not known yet when the table is built.
struct UsageCase {
  std::vector<std::string> args;
  std::string said;
};

// GoogleTest finds this by its name and argument type, and so shows a failing case by its
// arguments instead of its raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << '"' << a << "\" ";
}

class TournamentUsage : public SimCliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(TournamentUsage, ExitTwoAndNothingWritten) {
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args) {
    if (a == "OUT") a = Path("out.csv");
  }
  const SimRun run = RunSim(args);
  EXPECT_EQ(run.exitCode, 2);
  // rfind with position 0 asks that the message start with the program's name.
  EXPECT_EQ(run.err.rfind("kestrava-sim: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  // This fixture writes no map, so the folder starts empty and any file in it came from the
  // refused command.
  EXPECT_TRUE(FilesInDir().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TournamentUsage,
    ::testing::Values(
        UsageCase{{"--seeds", "9-3"}, "--seeds 9-3 runs backwards"},
        UsageCase{{"--seeds", "a-b"}, "whole number, not \"a\""},
        UsageCase{{"--seeds", "3-"}, "whole number, not \"\""},
        UsageCase{{"--seeds", "-3"}, "whole number, not \"\""},
        UsageCase{{"--seeds", "1-2-3"}, "whole number, not \"2-3\""},
        UsageCase{{"--seeds", "0-4294967296"}, "at most 4294967295"},
        UsageCase{{"--seeds", "1-5", "--jobs", "0"}, "--jobs must be at least 1"},
        UsageCase{{"--seeds", "1-5", "--threads", "2"}, "--threads does not go with --seeds"},
        UsageCase{{"--seeds", "1-5", "--jobs", "x"}, "--jobs must be a whole number"},
        UsageCase{{"--seeds", "1-5", "--out", "OUT"}, "--out does not go with --seeds"},
        UsageCase{{"--seeds", "1-5", "--census", "OUT"}, "--census does not go with --seeds"},
        UsageCase{{"--seeds", "1-5", "--frames", "OUT"}, "--frames does not go with --seeds"},
        UsageCase{{"--seeds", "1-5", "--seed", "3"}, "--seed does not go with --seeds"},
        UsageCase{{"--summary", "OUT"}, "--summary goes with --seeds"},
        UsageCase{{"--jobs", "2"}, "--jobs goes with --seeds"},
        UsageCase{{"--seeds", "1", "--tally", "OUT"}, "give one of them"},
        UsageCase{{"--tally", "OUT", "--summary", "OUT"}, "go with --seeds, not --tally"},
        UsageCase{{"--tally"}, "--tally needs a value"}));

TEST_F(Tournament, SummaryNeverReplacesTheMap) {
  const std::string map = ReadText(Path("map.bmp"));
  const SimRun run = RunSim(Args("0-3", {"--summary", Path("map.bmp")}));
  // Status 2, as for a wrong command line, not the 1 of a run that failed.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("is the map being read"), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(Path("map.bmp")), map);
}

TEST_F(Tournament, UnwritableSummaryFailsAtOnceAndLeavesNothing) {
  const std::string bad = Path("no/such/dir/s.csv");
  // With this many worlds, a program that tried the summary's path only after playing them would
  // not get there in any reasonable time.
  const SimRun run = RunSim(Args("0-4000000000", {"--summary", bad}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"map.bmp"});
}

}  // namespace
}  // namespace kestrava::simcli_test
