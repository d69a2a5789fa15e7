// A save's game played again from its start (--replay): a run's save replays to its own end,
// a save continued from a save replays from the first start, and a save whose picture, state
// or history was changed afterwards fails, saying where.
#include "Files.h"
#include "Legend.h"
#include "PngChunks.h"
#include "SaveFile.h"
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class Replay : public SimCliTest {
 protected:
  void SetUp() override {
    SimCliTest::SetUp();
    WriteMap(Path("map.bmp"), LivelyMap());
  }
  SimRun Run(std::vector<std::string> args, int exitCode = 0) {
    const SimRun r = RunSim(args);
    EXPECT_EQ(r.exitCode, exitCode) << r.err;
    return r;
  }
  MapOrSave Read(const std::string& name) {
    return DecodeMapOrSave(Bytes(ReadText(Path(name))), name);
  }
  void Write(const std::string& name, const MapOrSave& save) {
    const auto bytes = EncodeSave(save.map, *save.state, save.history ? &*save.history : nullptr);
    WriteText(Path(name), std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(Replay, ARunsSaveEndsOnItsOwnPictureAndState) {
  Run({"--map", Path("map.bmp"), "--seed", "9", "--double", "4", "--favour", "--generations",
       "2500", "--out", Path("s.png"), "--census", Path("run.csv")});
  const SimRun replay = Run({"--replay", Path("s.png"), "--census", Path("replay.csv")});
  EXPECT_NE(replay.out.find(Path("s.png") + ": the replay of generations 0 to 2500 ends on the "
                                            "save's own picture and state"),
            std::string::npos)
      << replay.out;
  // It renders the whole game: the same census as the run.
  EXPECT_EQ(ReadText(Path("replay.csv")), ReadText(Path("run.csv")));
  // The save notes the world at generations 1000 and 2000 for the replay to check.
  const MapOrSave save = Read("s.png");
  ASSERT_TRUE(save.history);
  ASSERT_EQ(save.history->marks.size(), 2u);
  EXPECT_EQ(save.history->marks[1].generation, 2000);
  EXPECT_EQ(save.history->startMap, LivelyMap());
}

TEST_F(Replay, AChangedSaveFailsSayingWhere) {
  Run({"--map", Path("map.bmp"), "--seed", "3", "--generations", "2200", "--out", Path("s.png")});
  const MapOrSave good = Read("s.png");
  ASSERT_TRUE(good.history);

  MapOrSave pixel = good;
  const Rgb old = pixel.map.Pixel(5, 6);
  pixel.map.SetPixel(5, 6, old == kSea ? kOpenLand : kSea);
  MapOrSave state = good;
  state.state->generator ^= 1;
  MapOrSave switched = good;
  switched.state->switches.favour = true;
  // Mountains painted at generation 1500 that the game never had: the mark at 2000 no longer
  // holds. (A faction's colour painted on a map that one faction holds can be taken back with
  // the very same draws, so that the game ends as if nothing had happened.)
  MapOrSave stroke = good;
  RecordedChange painted;
  painted.generation = 1500;
  painted.kind = WorldChange::Kind::Pixels;
  painted.pixels = {{3, 3, kMountain}, {4, 3, kMountain}};
  stroke.history->changes.push_back(painted);
  const struct {
    const char* name;
    MapOrSave save;
    std::string said;
  } cases[] = {
      {"pixel", pixel, "with a different picture (1 pixel differs, the first at (5, 6))"},
      {"state", state, "with a different state (generator "},
      {"switches", switched, "with a different state (other switches)"},
      {"stroke", stroke, "it strays after generation 1000 and by generation 2000"},
  };
  for (const auto& c : cases) {
    Write("t.png", c.save);
    const SimRun r = Run({"--replay", Path("t.png")}, 1);
    EXPECT_NE(r.err.find(Path("t.png") + ": the replay ends at generation 2200"), std::string::npos)
        << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << ": " << r.err;
  }
  // A change made after the last mark is caught at the end alone, and says the marks held.
  MapOrSave late = good;
  painted.generation = 2100;
  late.history->changes.push_back(painted);
  Write("t.png", late);
  const SimRun r = Run({"--replay", Path("t.png")}, 1);
  EXPECT_NE(r.err.find("with a different picture"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("still matched the save's record of the world at generation 2000"),
            std::string::npos)
      << r.err;
}

// Three legs, the second with switches given anew: the last save replays from generation 0.
TEST_F(Replay, ASaveContinuedFromASaveReplaysFromTheFirstStart) {
  Run({"--map", Path("map.bmp"), "--seed", "11", "--generations", "700", "--out", Path("a.png")});
  Run({"--map", Path("a.png"), "--double", "1,8", "--generations", "800", "--out", Path("b.png")});
  Run({"--map", Path("b.png"), "--generations", "600", "--out", Path("c.png")});
  const SimRun replay = Run({"--replay", Path("c.png")});
  EXPECT_NE(replay.out.find("the replay of generations 0 to 2100 ends on the save's own"),
            std::string::npos)
      << replay.out;
  const MapOrSave c = Read("c.png");
  ASSERT_TRUE(c.history);
  ASSERT_EQ(c.history->changes.size(), 1u);
  EXPECT_EQ(c.history->changes[0].generation, 700);
  EXPECT_EQ(c.history->marks.size(), 2u);
  EXPECT_EQ(c.history->startMap, LivelyMap());

  // A new seed is no change a history records: the story begins again at the save.
  Run({"--map", Path("a.png"), "--seed", "5", "--generations", "300", "--out", Path("d.png")});
  EXPECT_NE(Run({"--replay", Path("d.png")}).out.find("generations 700 to 1000"),
            std::string::npos);
  // So does --plain, which opens the picture alone.
  Run({"--map", Path("a.png"), "--plain", "--seed", "5", "--generations", "30", "--out",
       Path("e.png")});
  EXPECT_NE(Run({"--replay", Path("e.png")}).out.find("generations 0 to 30"), std::string::npos);
}

// The built-in map is named, not stored: the history of a run on it takes a few bytes.
TEST_F(Replay, AGameOnTheBuiltInMapNamesItAndReplays) {
  Run({"--seed", "1", "--generations", "22", "--out", Path("s.png")});
  const std::string bytes = ReadText(Path("s.png"));
  const auto chunks = ReadPngChunks(Bytes(bytes), "s.png");
  std::size_t historyBytes = 0;
  for (const PngChunk& chunk : chunks)
    if (chunk.type == kHistoryChunkType) historyBytes = chunk.data.size();
  EXPECT_GT(historyBytes, 0u);
  EXPECT_LT(historyBytes, 64u);
  const MapOrSave save = Read("s.png");
  ASSERT_TRUE(save.history && save.history->builtInMap);
  EXPECT_TRUE(save.history->startMap.Empty());
  Run({"--replay", Path("s.png"), "--quiet"});

  // A save that names another build's map cannot be replayed here, and says why.
  MapOrSave other = save;
  other.history->builtInMap->crc ^= 1;
  Write("t.png", other);
  const SimRun r = Run({"--replay", Path("t.png")}, 1);
  EXPECT_NE(r.err.find("began on the built-in world map of another build"), std::string::npos)
      << r.err;
}

TEST_F(Replay, ADamagedHistoryLeavesThePictureAndStateOpen) {
  Run({"--map", Path("map.bmp"), "--seed", "4", "--generations", "40", "--out", Path("s.png")});
  std::string bytes = ReadText(Path("s.png"));
  bytes[bytes.size() - 20] ^= 0x01;  // inside the history, the last chunk before IEND
  WriteText(Path("s.png"), bytes);

  const SimRun replay = Run({"--replay", Path("s.png")}, 1);
  EXPECT_NE(replay.err.find(Path("s.png") + ": the save's history is damaged (CRC); its picture "
                                            "and state open without it, but the game cannot be "
                                            "replayed"),
            std::string::npos)
      << replay.err;
  // Going on from it works, says what was lost, and the new save's story starts there.
  const SimRun on = Run({"--map", Path("s.png"), "--generations", "10", "--out", Path("t.png")});
  EXPECT_NE(on.err.find("the save's history is damaged (CRC); its picture and state open "
                        "without it"),
            std::string::npos)
      << on.err;
  EXPECT_NE(Run({"--replay", Path("t.png")}).out.find("generations 40 to 50"), std::string::npos);

  // A plain picture and an old save have nothing to replay.
  Run({"--map", Path("map.bmp"), "--seed", "4", "--generations", "1", "--out", Path("p.bmp")});
  EXPECT_NE(Run({"--replay", Path("p.bmp")}, 1).err.find("no save to replay"), std::string::npos);
  const MapOrSave save = Read("t.png");
  const auto old = EncodeSave(save.map, *save.state);
  WriteText(Path("old.png"), std::string(old.begin(), old.end()));
  EXPECT_NE(Run({"--replay", Path("old.png")}, 1).err.find("carries no history"),
            std::string::npos);
}

TEST_F(Replay, TakesNoneOfTheOptionsItsSaveGives) {
  Run({"--map", Path("map.bmp"), "--seed", "4", "--generations", "5", "--out", Path("s.png")});
  for (const std::vector<std::string>& extra : {std::vector<std::string>{"--map", Path("map.bmp")},
                                                {"--seed", "3"},
                                                {"--double", "2"},
                                                {"--favour"},
                                                {"--plain"},
                                                {"--generations", "9"},
                                                {"--out", Path("o.png")},
                                                {"--seeds", "1-2"}}) {
    std::vector<std::string> args{"--replay", Path("s.png")};
    args.insert(args.end(), extra.begin(), extra.end());
    const SimRun r = Run(args, 2);
    EXPECT_NE(r.err.find(extra[0] + " does not go with --replay"), std::string::npos) << r.err;
  }
  // Its outputs must not overwrite the save it reads.
  const SimRun r = Run({"--replay", Path("s.png"), "--census", Path("s.png")}, 2);
  EXPECT_NE(r.err.find("is the map being read"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kestrava::simcli_test
