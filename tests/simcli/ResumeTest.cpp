// A run picks up exactly where it stopped: A + B generations in one go equal A, then B from
// the saved raster and the printed final seed.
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

}  // namespace
}  // namespace kestrava::simcli_test
