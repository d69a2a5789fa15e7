// Both sweeps through the whole program: the same raster, census and final seed.
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

class SweepOption : public SimCliTest {};

// The plain sweep, and the fast one with its draws on the sweep's thread and beside it.
TEST_F(SweepOption, EverySweepAndThreadCountGivesTheSameRun) {
  WriteMap(Path("map.bmp"), LivelyMap());
  auto run = [&](const std::string& kind, const std::string& threads) {
    const std::string name = kind + threads;
    const SimRun r = RunSim({"--map", Path("map.bmp"), "--seed", "77", "--generations", "120",
                             "--double", "2,5", "--favour", "--sweep", kind, "--threads", threads,
                             "--out", Path(name + ".bmp"), "--census", Path(name + ".csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return FinalSeed(r.out);
  };
  const std::string plainSeed = run("plain", "1");
  EXPECT_FALSE(plainSeed.empty());
  EXPECT_NE(ReadMap(Path("plain1.bmp")), LivelyMap()) << "the run must change the map";
  for (const std::string threads : {"1", "2"}) {
    SCOPED_TRACE("fast on " + threads + " threads");
    EXPECT_EQ(run("fast", threads), plainSeed);
    EXPECT_EQ(ReadText(Path("fast" + threads + ".bmp")), ReadText(Path("plain1.bmp")));
    EXPECT_EQ(ReadText(Path("fast" + threads + ".csv")), ReadText(Path("plain1.csv")));
  }
}

}  // namespace
}  // namespace kestrava::simcli_test
