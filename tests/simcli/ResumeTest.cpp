// A run picks up exactly where it stopped: A + B generations in one go equal A, then B from
// the saved raster and the printed final seed.
#include "RasterImage.h"
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

// The census lines' counts, without their generation numbers.
std::vector<std::vector<std::string>> Counts(std::vector<std::vector<std::string>> lines) {
  lines.erase(lines.begin());
  for (auto& line : lines) line.erase(line.begin());
  return lines;
}

class Resume : public SimCliTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(Resume, InTwoLegsEqualsInOneGo) {
  const std::string saved = Path("a." + GetParam());
  WriteMap(Path("map.bmp"), LivelyMap());
  const std::vector<std::string> switches{"--double", "1,14", "--favour"};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), switches.begin(), switches.end());
    const SimRun r = RunSim(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
  };
  run({"--map", Path("map.bmp"), "--seed", "2024", "--generations", "55", "--out",
       Path("whole.bmp"), "--census", Path("whole.csv")});
  const SimRun first = run({"--map", Path("map.bmp"), "--seed", "2024", "--generations", "30",
                            "--out", saved, "--census", Path("a.csv")});
  const std::string seed = FinalSeed(first.out);
  ASSERT_FALSE(seed.empty()) << first.out;
  run({"--map", saved, "--seed", seed, "--generations", "25", "--out", Path("b.bmp"), "--census",
       Path("b.csv")});

  EXPECT_EQ(ReadText(Path("b.bmp")), ReadText(Path("whole.bmp")));
  const auto whole = Counts(ReadCsv(Path("whole.csv")));
  const auto a = Counts(ReadCsv(Path("a.csv")));
  const auto b = Counts(ReadCsv(Path("b.csv")));
  ASSERT_EQ(whole.size(), 55u);
  ASSERT_EQ(a.size(), 30u);
  ASSERT_EQ(b.size(), 25u);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), whole.begin()));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), whole.begin() + 30));
  // The second leg depends on where the first stopped, so the equality above says something.
  run({"--map", Path("map.bmp"), "--seed", seed, "--generations", "25", "--out",
       Path("fresh.bmp")});
  EXPECT_NE(ReadText(Path("fresh.bmp")), ReadText(Path("whole.bmp")));
}

INSTANTIATE_TEST_SUITE_P(SavedAs, Resume, ::testing::Values("bmp", "png"));

// A PNG from --out is a save: given as --map it continues with its own seed and switches, and
// what is given on the command line wins over them.
TEST_F(SimCliTest, SaveContinuesWithItsOwnSeedAndSwitches) {
  WriteMap(Path("map.bmp"), LivelyMap());
  auto run = [&](std::vector<std::string> args) {
    const SimRun r = RunSim(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  };
  run({"--map", Path("map.bmp"), "--seed", "77", "--double", "1,14", "--favour", "--generations",
       "45", "--out", Path("whole.png")});
  run({"--map", Path("map.bmp"), "--seed", "77", "--double", "1,14", "--favour", "--generations",
       "20", "--out", Path("a.png")});
  run({"--map", Path("a.png"), "--generations", "25", "--out", Path("b.png")});
  // Saves of the same world after the same generations are the same file.
  EXPECT_EQ(ReadText(Path("b.png")), ReadText(Path("whole.png")));

  // Switches given anew replace the save's, so the run differs; --plain drops the state.
  run({"--map", Path("a.png"), "--double", "2", "--generations", "25", "--out", Path("c.png")});
  EXPECT_NE(RasterOf(LoadImage(Path("c.png"))), RasterOf(LoadImage(Path("whole.png"))));
  run({"--map", Path("a.png"), "--plain", "--seed", "5", "--generations", "0", "--out",
       Path("d.png")});
  EXPECT_EQ(RasterOf(LoadImage(Path("d.png"))), RasterOf(LoadImage(Path("a.png"))));
  EXPECT_NE(ReadText(Path("d.png")).find("generation 0\n"), std::string::npos);
}

TEST_F(SimCliTest, DamagedSaveIsRefusedWithAWayToTheBarePicture) {
  WriteMap(Path("map.bmp"), LivelyMap());
  ASSERT_EQ(RunSim({"--map", Path("map.bmp"), "--seed", "1", "--generations", "3", "--out",
                    Path("s.png")})
                .exitCode,
            0);
  std::string bytes = ReadText(Path("s.png"));
  const auto at = bytes.find("generation 3");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 11] = '4';  // the text no longer matches its CRC
  WriteText(Path("s.png"), bytes);
  const SimRun refused = RunSim({"--map", Path("s.png"), "--generations", "1"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find(Path("s.png") + ": the save's run state is damaged"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("--plain"), std::string::npos) << refused.err;
  EXPECT_EQ(RunSim({"--map", Path("s.png"), "--plain", "--generations", "1"}).exitCode, 0);
}

}  // namespace
}  // namespace kestrava::simcli_test
