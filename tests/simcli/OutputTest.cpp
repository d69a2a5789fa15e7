// What a successful run writes: the final raster, the census CSV and the summary.
#include <sstream>

#include "Legend.h"
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

// Columns a line takes on a terminal: kana and kanji (three UTF-8 bytes each) are two wide.
int TerminalColumns(const std::string& line) {
  int columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    // Plain char may be signed, and a lead byte such as 0xE3 would then be negative and compare as
    // less than 0x80.
    const auto lead = static_cast<unsigned char>(line[i]);
    // The lead byte gives the length of the whole character, so `i` moves from one lead byte to
    // the next. This holds for well-formed UTF-8 only.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // One kana, a space and "12" are 6 bytes but 2 + 1 + 2 = 5 columns.
    columns += length == 3 ? 2 : 1;
    i += length;
  }
  return columns;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline gives no empty last line for text that ends in a newline, so the last entry is the
  // last printed row.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(SimCliTest, SameSeedAndSwitchesGiveIdenticalFiles) {
  WriteMap(Path("map.bmp"), LivelyMap());
  // Only the seed and the output names differ between the runs.
  auto run = [&](const std::string& tag, const std::string& seed) {
    const SimRun r = RunSim({"--map", Path("map.bmp"), "--seed", seed, "--generations", "40",
                             "--double", "1,8", "--favour", "--out", Path(tag + ".bmp"), "--census",
                             Path(tag + ".csv"), "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  };
  run("a", "123456789");
  run("b", "123456789");
  run("c", "987654321");
  EXPECT_EQ(ReadText(Path("a.bmp")), ReadText(Path("b.bmp")));
  EXPECT_EQ(ReadText(Path("a.csv")), ReadText(Path("b.csv")));
  // The map is lively enough that another seed gives another game.
  EXPECT_NE(ReadText(Path("a.bmp")), ReadText(Path("c.bmp")));
  // Guards against files that are equal merely because nothing was played.
  EXPECT_NE(ReadMap(Path("a.bmp")), LivelyMap());
}

TEST_F(SimCliTest, CensusCsvHasCaptionsAndOneLinePerGeneration) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun run = RunSim({"--map", Path("map.bmp"), "--seed", "7", "--generations", "25",
                             "--census", Path("c.csv"), "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string text = ReadText(Path("c.csv"));
  std::string header = "generation";
  for (const Faction& f : kFactions) header.append(",").append(f.caption);
  // Comparing one character more than the header makes sure that no further column follows.
  EXPECT_EQ(text.substr(0, header.size() + 1), header + "\n");
  // The last line is ended by a newline too.
  EXPECT_EQ(text.back(), '\n');

  const auto lines = ReadCsv(Path("c.csv"));
  // The header and 25 generations.
  ASSERT_EQ(lines.size(), 26u);
  for (std::size_t g = 1; g < lines.size(); ++g) {
    // The generation number and 20 faction counts.
    ASSERT_EQ(lines[g].size(), 21u) << "line " << g;
    EXPECT_EQ(lines[g][0], std::to_string(g));
    for (const auto& field : lines[g]) {
      // An empty field would pass the digit check below, because find_first_not_of finds nothing
      // in it.
      EXPECT_FALSE(field.empty());
      EXPECT_EQ(field.find_first_not_of("0123456789"), std::string::npos) << field;
    }
  }
}

// Where nothing can move, every generation's census is the count of the swept rows.
TEST_F(SimCliTest, CensusCountsEqualTheRasterWhereNothingMoves) {
  WriteMap(Path("map.bmp"), BoxedMap());
  const SimRun run = RunSim({"--map", Path("map.bmp"), "--seed", "1", "--generations", "3", "--out",
                             Path("out.bmp"), "--census", Path("c.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Raster out = ReadMap(Path("out.bmp"));
  EXPECT_EQ(out, BoxedMap());
  // Counted from the written picture, independently of the census the program wrote.
  const Census counts = CountSweptRows(out);
  const auto lines = ReadCsv(Path("c.csv"));
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t g = 1; g < lines.size(); ++g) {
    for (int k = 1; k <= kFactionCount; ++k) {
      // The boxed map gives faction k exactly k cells in the swept rows. Field 0 of a line is the
      // generation, so faction k is at index k here but at k - 1 in `counts`.
      EXPECT_EQ(lines[g][k], std::to_string(k)) << "faction " << k;
      EXPECT_EQ(counts[k - 1], k);
    }
  }
}

TEST_F(SimCliTest, SummaryNamesSeedGenerationsSpeedAndAlignedFactions) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun run = RunSim({"--map", Path("map.bmp"), "--seed", "4242", "--generations", "12",
                             "--census", Path("c.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no terminal, so no progress line
  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 20u);
  EXPECT_NE(run.out.find("seed        4242\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("generations 12\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("generations/s"), std::string::npos) << run.out;

  // The summary has to agree with the census line of the last generation.
  const auto last = ReadCsv(Path("c.csv")).back();
  // The faction rows are the last thing printed, one for each faction in order of number, so
  // faction 1 is at index 0.
  const std::vector<std::string> rows(lines.end() - kFactionCount, lines.end());
  for (const Faction& f : kFactions) {
    const std::string& row = rows[f.number - 1];
    EXPECT_NE(row.find(f.caption), std::string::npos) << row;
    const std::string count = last[f.number];
    EXPECT_EQ(row.substr(row.size() - count.size()), count) << row;
    // Without the space a count of 12 would also match a row that ends in 312.
    EXPECT_EQ(row[row.size() - count.size() - 1], ' ') << row;
    // Compared in columns, because captions of equal width on screen can differ in bytes.
    EXPECT_EQ(TerminalColumns(row), TerminalColumns(rows[0])) << row;
  }
}

TEST_F(SimCliTest, SeedFromTheClockIsPrinted) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun first =
      RunSim({"--map", Path("map.bmp"), "--generations", "20", "--out", Path("a.bmp")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const auto at = first.out.find("seed        ");
  ASSERT_EQ(at, 0u) << first.out;
  // The label fills 12 characters, so the seed runs from there to the newline. For "seed
  // 4242" the newline is at 16, which leaves 4 characters.
  const std::string seed = first.out.substr(12, first.out.find('\n') - 12);
  // Playing the printed seed again must give the same picture, which shows that it is the seed
  // really used.
  const SimRun again = RunSim({"--map", Path("map.bmp"), "--generations", "20", "--seed", seed,
                               "--out", Path("b.bmp"), "--quiet"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadText(Path("a.bmp")), ReadText(Path("b.bmp")));
}

TEST_F(SimCliTest, QuietPrintsNothingButStillWrites) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun run = RunSim({"--map", Path("map.bmp"), "--generations", "5", "--quiet", "--out",
                             Path("out.bmp"), "--census", Path("c.csv")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // The header and five generations.
  EXPECT_EQ(ReadCsv(Path("c.csv")).size(), 6u);
  EXPECT_EQ(ReadMap(Path("out.bmp")).Width(), LivelyMap().Width());
}

TEST_F(SimCliTest, ZeroGenerationsWritesTheMapAndAHeaderOnly) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun run = RunSim({"--map", Path("map.bmp"), "--generations", "0", "--quiet", "--out",
                             Path("out.bmp"), "--census", Path("c.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // With no generation played, the map must come through reading and writing unchanged.
  EXPECT_EQ(ReadMap(Path("out.bmp")), LivelyMap());
  EXPECT_EQ(ReadCsv(Path("c.csv")).size(), 1u);
}

TEST_F(SimCliTest, WithoutMapTheBuiltInWorldIsPlayed) {
  const SimRun start = RunSim({"--generations", "0", "--quiet", "--out", Path("start.bmp")});
  ASSERT_EQ(start.exitCode, 0) << start.err;
  // Compared as decoded rasters, so the two files need not have the same bytes.
  EXPECT_EQ(ReadMap(Path("start.bmp")), ReadMap(KESTRAVA_SHIPPED_MAP));

  const SimRun run = RunSim({"--seed", "11", "--generations", "3", "--out", Path("a.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The result is not checked here: if this run wrote no picture, the comparison below would show
  // it.
  RunSim({"--map", KESTRAVA_SHIPPED_MAP, "--seed", "11", "--generations", "3", "--quiet", "--out",
          Path("b.bmp")});
  EXPECT_EQ(ReadText(Path("a.bmp")), ReadText(Path("b.bmp")));
}

}  // namespace
}  // namespace kestrava::simcli_test
