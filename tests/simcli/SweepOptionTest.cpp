// Both sweeps through the whole program: the same raster, census and final seed.
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

class SweepOption : public SimCliTest {};

TEST_F(SweepOption, PlainAndFastGiveTheSameRun) {
  WriteMap(Path("map.bmp"), LivelyMap());
  auto run = [&](const std::string& kind) {
    const SimRun r = RunSim({"--map", Path("map.bmp"), "--seed", "77", "--generations", "120",
                             "--double", "2,5", "--favour", "--sweep", kind, "--out",
                             Path(kind + ".bmp"), "--census", Path(kind + ".csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return FinalSeed(r.out);
  };
  const std::string plainSeed = run("plain");
  EXPECT_EQ(run("fast"), plainSeed);
  EXPECT_FALSE(plainSeed.empty());
  EXPECT_EQ(ReadText(Path("fast.bmp")), ReadText(Path("plain.bmp")));
  EXPECT_EQ(ReadText(Path("fast.csv")), ReadText(Path("plain.csv")));
  EXPECT_NE(ReadMap(Path("plain.bmp")), LivelyMap()) << "the run must change the map";
}

}  // namespace
}  // namespace kestrava::simcli_test
