// --gif: every frame, decoded with giflib and laid over the ones before, is the raster of its
// generation with its exact colours (scaled into sharp squares); frames store only what
// changed; a game with more colours than a GIF holds is refused before it runs.
#include "DecodedGif.h"
#include "HistoryChunk.h"
#include "Legend.h"
#include "RasterImage.h"
#include "SaveFile.h"
#include "SimCliSupport.h"
#include "SnapshotWriter.h"

namespace kestrava::simcli_test {
namespace {

struct GifCase {
  std::string name;
  int generations;
  int every;
  int scale;
  std::vector<std::string> extra;
};

void PrintTo(const GifCase& c, std::ostream* os) { *os << c.name; }

class Gif : public SimCliTest, public ::testing::WithParamInterface<GifCase> {};

// Each frame equals --frames' picture of its generation; the first is the start and the last
// the run's final raster.
TEST_P(Gif, EveryFrameIsItsGenerationsRasterExactly) {
  const GifCase& c = GetParam();
  WriteMap(Path("map.bmp"), LivelyMap());
  std::vector<std::string> args{"--map",         Path("map.bmp"),
                                "--seed",        "21",
                                "--generations", std::to_string(c.generations),
                                "--gif",         Path("a.gif"),
                                "--gif-scale",   std::to_string(c.scale),
                                "--every",       std::to_string(c.every),
                                "--frames",      Path("frames"),
                                "--out",         Path("end.bmp")};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const SimRun r = RunSim(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const DecodedGif gif = DecodeGif(Path("a.gif"));
  const int multiples = c.generations / c.every;
  const bool lastExtra = c.generations % c.every != 0;
  ASSERT_EQ(gif.frames.size(), static_cast<std::size_t>(1 + multiples + (lastExtra ? 1 : 0)));
  EXPECT_EQ(gif.loopExtensions, 1);
  EXPECT_EQ(Unscaled(gif.frames.front(), c.scale), LivelyMap());
  for (int k = 1; k <= multiples; ++k) {
    const auto frame = Path("frames/" + simcli::SnapshotWriter::SnapshotName(k * c.every));
    EXPECT_EQ(Unscaled(gif.frames[k], c.scale), RasterOf(LoadImage(frame))) << "frame " << k;
  }
  EXPECT_EQ(Unscaled(gif.frames.back(), c.scale), ReadMap(Path("end.bmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Gif,
    ::testing::Values(GifCase{"EveryEleventh", 100, 11, 1, {}},
                      GifCase{"ScaledThreeWithTheFavour", 60, 7, 3, {"--favour", "--double", "1"}},
                      GifCase{"ScaledTwoEndingOnAMultiple", 40, 10, 2, {}}),
    [](const auto& test) { return test.param.name; });

// Nothing can move on the boxed map: every frame after the first is a single pixel.
TEST_F(SimCliTest, GifFramesStoreOnlyWhatChanged) {
  WriteMap(Path("map.bmp"), BoxedMap());
  ASSERT_EQ(RunSim({"--map", Path("map.bmp"), "--seed", "1", "--generations", "33", "--gif",
                    Path("a.gif")})
                .exitCode,
            0);
  const DecodedGif gif = DecodeGif(Path("a.gif"));
  ASSERT_EQ(gif.frameWidths.size(), 4u);
  EXPECT_EQ(gif.frameWidths[0], BoxedMap().Width());
  for (std::size_t i = 1; i < gif.frameWidths.size(); ++i) EXPECT_EQ(gif.frameWidths[i], 1);
  EXPECT_EQ(gif.frames.back(), BoxedMap());
}

// A replay's GIF shows its strokes too: a game painted on the way, its save made by a World.
TEST_F(SimCliTest, AReplaysGifShowsTheWholeGameWithItsStrokes) {
  const Rgb paint{12, 34, 56};  // in no map: the palette must take it from the history
  SavedHistory history;
  history.startMap = LivelyMap();
  history.startState.generator = 8;
  RecordedChange stroke;
  stroke.generation = 30;
  stroke.kind = WorldChange::Kind::Pixels;
  stroke.pixels = {{3, 3, paint}, {4, 3, paint}, {5, 3, paint}};
  RecordedChange switches;
  switches.generation = 30;
  switches.kind = WorldChange::Kind::Switches;
  switches.switches.favour = true;
  history.changes = {stroke, switches};
  World world(LivelyMap(), history.startState);
  while (world.Generation() < 30) world.Step();
  world.Paint(stroke.pixels);
  world.SetSwitches(switches.switches);
  while (world.Generation() < 50) world.Step();
  const auto save = EncodeSave(world.Map(), world.State(), &history);
  WriteText(Path("s.png"), std::string(save.begin(), save.end()));

  const SimRun r = RunSim({"--replay", Path("s.png"), "--gif", Path("r.gif"), "--every", "10"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const DecodedGif gif = DecodeGif(Path("r.gif"));
  ASSERT_EQ(gif.frames.size(), 6u);
  EXPECT_EQ(gif.frames.back(), world.Map());
  EXPECT_EQ(gif.frames[3].Pixel(4, 3), paint);  // generation 30, the stroke just made
}

TEST_F(SimCliTest, GifRefusesMoreColoursThanItsPaletteBeforeTheRun) {
  const Raster lively = LivelyMap();
  Raster noCapital = LivelyMap();
  noCapital.SetPixel(2, 2, kOpenLand);
  const int own = ColoursIn(lively);
  ASSERT_EQ(ColoursIn(ManyColours(lively, 256 - own)), 256);
  ASSERT_EQ(ColoursIn(ManyColours(noCapital, 256 - own + 1)), 256);
  const struct {
    const char* name;
    Raster map;
    std::vector<std::string> extra;
    int colours;  // 0: accepted
  } cases[] = {
      {"256", ManyColours(lively, 256 - own), {"--favour"}, 0},
      {"257", ManyColours(lively, 257 - own), {}, 257},
      {"256 without the capital", ManyColours(noCapital, 256 - own + 1), {}, 0},
      // The favour may paint the capital's colour, which this map lacks.
      {"256 and the capital", ManyColours(noCapital, 256 - own + 1), {"--favour"}, 257},
  };
  for (const auto& c : cases) {
    WriteMap(Path("map.bmp"), c.map);
    std::vector<std::string> args{"--map", Path("map.bmp"), "--gif", Path("a.gif"), "--out",
                                  Path("end.bmp"), "--seed", "1",
                                  // A refusal after the run would take hours.
                                  "--generations", c.colours ? "2000000000" : "20"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::filesystem::remove(Path("a.gif"));
    const SimRun r = RunSim(args);
    if (c.colours == 0) {
      EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
      EXPECT_EQ(DecodeGif(Path("a.gif")).frames.back(), ReadMap(Path("end.bmp"))) << c.name;
      continue;
    }
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_NE(r.err.find(Path("a.gif") + ": the game shows " + std::to_string(c.colours) +
                         " colours, more than the 256 a GIF's palette holds"),
              std::string::npos)
        << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("a.gif"))) << c.name;
  }
}

TEST_F(SimCliTest, GifOptionsAreChecked) {
  for (const auto& [args, said] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--gif", Path("a.png")}, "its name must end in .gif"},
           {{"--gif", Path("a.gif"), "--gif-scale", "4"}, "--gif-scale is 1, 2 or 3"},
           {{"--gif-scale", "2"}, "--gif-scale needs --gif"},
           {{"--every", "5"}, "--every needs --frames DIR or --gif"},
           {{"--gif", Path("a.gif"), "--census", Path("a.gif")}, "are the same file"},
           {{"--gif", Path("a.gif"), "--seeds", "1-2"}, "--gif does not go with --seeds"}}) {
    const SimRun r = RunSim(args);
    EXPECT_EQ(r.exitCode, 2) << said;
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kestrava::simcli_test
