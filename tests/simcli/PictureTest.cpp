// Pictures in and out: PNG maps and rasters with exact colours, lossy formats refused, the
// census plot and the timelapse frames.
#include <QColor>
#include <set>

#include "Legend.h"
#include "RasterImage.h"
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

// Gathers the distinct colours of a picture in any pixel layout. Converting to RGB32 first makes
// pixel() give plain colours even for palette or 16-bit images, and forcing the top byte to 0xFF
// makes the entries equal to qRgb values: (1, 2, 3) is stored as 0xFF010203.
std::set<QRgb> ColoursIn(const QImage& image) {
  std::set<QRgb> colours;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) colours.insert(rgb.pixel(x, y) | 0xFF000000u);
  }
  return colours;
}

// qRgb sets full alpha, so the result can be looked up directly in the set that ColoursIn returns.
QRgb QtColour(Rgb c) { return qRgb(c.r, c.g, c.b); }

// However an image editor stores a PNG, the raster comes out with exactly its colours.
TEST_F(SimCliTest, PngMapsOfEveryLayoutReadExactly) {
  const QImage picture = ImageOf(LivelyMap());
  // LivelyMap uses at most eleven colours, so they all fit in the 256 entries of an indexed image
  // and the palette layout loses nothing.
  const std::vector<std::pair<std::string, QImage>> layouts{
      {"rgb", picture.convertToFormat(QImage::Format_RGB888)},
      {"opaque-alpha", picture.convertToFormat(QImage::Format_ARGB32)},
      {"palette", picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)},
      {"16-bit", picture.convertToFormat(QImage::Format_RGBA64)},
  };
  for (const auto& [name, image] : layouts) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(image.save(QString::fromStdString(Path(name + ".png")), "PNG"));
    // With zero generations nothing is played, so the BMP written out shows just what was read
    // from the PNG.
    const SimRun run = RunSim({"--map", Path(name + ".png"), "--generations", "0", "--quiet",
                               "--out", Path(name + ".bmp")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadMap(Path(name + ".bmp")), LivelyMap());
  }
}

TEST_F(SimCliTest, OutputFormatFollowsTheName) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun run = RunSim({"--map", Path("map.bmp"), "--generations", "9", "--seed", "5",
                             "--quiet", "--out", Path("end.PNG")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // These are the first four bytes of the PNG signature; the suffix in capitals must choose the
  // format as a lower-case one would.
  ASSERT_EQ(ReadText(Path("end.PNG")).substr(0, 4), "\x89PNG");
  RunSim({"--map", Path("map.bmp"), "--generations", "9", "--seed", "5", "--quiet", "--out",
          Path("end.bmp")});
  // The two files differ in format, so their pixels are compared, not their bytes. The shared map,
  // seed and generation count make the worlds equal.
  EXPECT_EQ(RasterOf(LoadImage(Path("end.PNG"))), ReadMap(Path("end.bmp")));
}

// One refused picture: name becomes the test's suffix, file picks one of the pictures the test
// body writes, and said is a piece of the message expected on standard error.
struct PictureFault {
  std::string name;
  std::string file;  // written by the test, then given as --map
  std::string said;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of a
// dump of the struct.
void PrintTo(const PictureFault& fault, std::ostream* os) { *os << fault.name; }

class PictureFaults : public SimCliTest, public ::testing::WithParamInterface<PictureFault> {};

// Every case writes all six pictures into its own fresh directory and then runs the program on the
// one its parameter names.
TEST_P(PictureFaults, MapIsRefusedNamingTheFile) {
  const QImage picture = ImageOf(LivelyMap());
  ASSERT_TRUE(picture.save(QString::fromStdString(Path("photo.jpg")), "JPEG"));
  // The format argument, not the suffix, picks the encoder, so this file holds JPEG data under a
  // PNG name.
  ASSERT_TRUE(picture.save(QString::fromStdString(Path("photo-named.png")), "JPEG"));
  // The length is given because the text holds zero bytes, at which a plain C string would end: 4
  // + 4 + 4 + 4 = 16.
  WriteText(Path("photo.webp"), std::string("RIFF\x10\0\0\0WEBPVP8 ", 16));
  QImage transparent = picture.convertToFormat(QImage::Format_ARGB32);
  // A single pixel with alpha 200 instead of 255 must be enough for a refusal. ARGB32 is needed
  // for the picture to hold that alpha at all.
  transparent.setPixel(3, 3, qRgba(0, 128, 0, 200));
  ASSERT_TRUE(transparent.save(QString::fromStdString(Path("glass.png")), "PNG"));
  // The eight signature bytes are right, but no PNG chunk follows them.
  WriteText(Path("broken.png"), "\x89PNG\r\n\x1a\nnot really");
  ASSERT_TRUE(picture.save(QString::fromStdString(Path("whole.png")), "PNG"));
  const std::string whole = ReadText(Path("whole.png"));
  // Half of a good file still starts as a PNG, but its pixel data or its end is lost.
  WriteText(Path("cut.png"), whole.substr(0, whole.size() / 2));

  const SimRun run = RunSim({"--map", Path(GetParam().file), "--generations", "1"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(Path(GetParam().file) + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  // One newline in all means that no second line, such as a library's own warning, joins the
  // program's message.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one message only: " << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureFaults,
    ::testing::Values(PictureFault{"Jpeg", "photo.jpg",
                                   "JPEG is refused: lossy compression changes colours"},
                      PictureFault{"JpegNamedPng", "photo-named.png", "JPEG is refused: lossy"},
                      PictureFault{"WebP", "photo.webp", "WebP is refused: lossy"},
                      PictureFault{"Transparent", "glass.png", "transparent pixels"},
                      PictureFault{"BrokenPng", "broken.png", "PNG"},
                      PictureFault{"TruncatedPng", "cut.png", "PNG"}),
    [](const auto& test) { return test.param.name; });

TEST_F(SimCliTest, PlotIsAReadableChartInTheFactionColours) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun run = RunSim({"--map", Path("map.bmp"), "--generations", "60", "--seed", "3",
                             "--quiet", "--plot", Path("census.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Drawing the chart must not leave any warning on standard error either.
  EXPECT_EQ(run.err, "");
  const QImage plot = LoadImage(Path("census.png"));
  ASSERT_FALSE(plot.isNull());
  EXPECT_EQ(plot.size(), QSize(1600, 900));
  const auto colours = ColoursIn(plot);
  // LivelyMap starts with five factions, yet each entry of kFactions must show in the chart. The
  // match is exact, so a colour that appears only blended at smoothed edges would not count.
  for (const Faction& f : kFactions) {
    EXPECT_TRUE(colours.count(QtColour(f.colour))) << "faction " << f.number;
  }
}

// A copy of the program away from its charts' module still plays; a chart is refused before
// the run, naming the module, and nothing is written.
TEST_F(SimCliTest, WithoutItsModuleOnlyTheChartsFail) {
  WriteMap(Path("map.bmp"), LivelyMap());
  std::filesystem::create_directory(Path("alone"));
  const std::string program = Path("alone/kestrava-sim");
  // Only the executable is copied, so the module is not beside it. copy_file also carries over the
  // permissions, which lets the copy be run.
  std::filesystem::copy_file(KESTRAVA_SIM_EXE, program);
  const SimRun played = RunSimAt(program, {"--map", Path("map.bmp"), "--generations", "9", "--seed",
                                           "5", "--quiet", "--out", Path("end.bmp")});
  ASSERT_EQ(played.exitCode, 0) << played.err;
  // The same run by the program in its usual place gives the raster to compare with.
  RunSim({"--map", Path("map.bmp"), "--generations", "9", "--seed", "5", "--quiet", "--out",
          Path("built.bmp")});
  EXPECT_EQ(ReadMap(Path("end.bmp")), ReadMap(Path("built.bmp")));

  // Both ways to ask for a chart are tried: a single run that also saves its raster, and a run
  // over several seeds that also writes a summary.
  for (const std::vector<std::string>& chart :
       {std::vector<std::string>{"--generations", "9", "--plot", Path("census.png"), "--out",
                                 Path("out.bmp")},
        std::vector<std::string>{"--seeds", "1-2", "--generations", "3", "--plot",
                                 Path("census.png"), "--summary", Path("summary.csv")}}) {
    std::vector<std::string> args{"--map", Path("map.bmp"), "--quiet"};
    args.insert(args.end(), chart.begin(), chart.end());
    const SimRun refused = RunSimAt(program, args);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("the charts cannot be drawn: "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("kestrava-sim-plots.so"), std::string::npos) << refused.err;
    // The raster and the summary need no chart, but their absence shows that the refusal came
    // before any output. A name that the current arguments don't mention is absent anyway.
    for (const std::string name : {"census.png", "out.bmp", "summary.csv"})
      EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
  }
}

TEST_F(SimCliTest, PlotOfALongRunAndOfNoRunAreWritten) {
  WriteMap(Path("map.bmp"), LivelyMap());
  // The counts cover a chart with no generation played, one with a single generation, and one with
  // more generations than the picture has columns: 5000 over 1600 pixels is more than three to a
  // column.
  for (const std::string generations : {"0", "1", "5000"}) {
    const std::string plot = Path("plot-" + generations + ".png");
    const SimRun run =
        RunSim({"--map", Path("map.bmp"), "--generations", generations, "--quiet", "--plot", plot});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(LoadImage(plot).size(), QSize(1600, 900)) << generations;
  }
}

TEST_F(SimCliTest, FramesAreTheRasterEveryKGenerations) {
  WriteMap(Path("map.bmp"), LivelyMap());
  // Neither frames nor frames/new exists beforehand, so the program has to create both levels.
  const SimRun run = RunSim({"--map", Path("map.bmp"), "--generations", "35", "--seed", "77",
                             "--quiet", "--frames", Path("frames/new"), "--every", "10"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path("frames/new"))) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no set order. The numbers are padded to ten digits, so sorting by
  // name also sorts by generation.
  std::sort(names.begin(), names.end());
  // 35 generations at every 10 give 10, 20 and 30: there is no frame for the start and none for
  // the end at 35.
  EXPECT_EQ(names, (std::vector<std::string>{"frame-0000000010.png", "frame-0000000020.png",
                                             "frame-0000000030.png"}));

  // A separate run that stops at 30 with the same seed must show the same world as the frame taken
  // on the way to 35.
  RunSim({"--map", Path("map.bmp"), "--generations", "30", "--seed", "77", "--quiet", "--out",
          Path("thirty.bmp")});
  const QImage frame = LoadImage(Path("frames/new/frame-0000000030.png"));
  // A frame has one pixel for each cell of the 24 by 16 map, with no scaling.
  ASSERT_EQ(frame.size(), QSize(24, 16));
  EXPECT_EQ(RasterOf(frame), ReadMap(Path("thirty.bmp")));
  EXPECT_TRUE(ColoursIn(frame).count(QtColour(kWanderer)));
}

TEST_F(SimCliTest, FramesDefaultToEveryEleventhGeneration) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun run =
      RunSim({"--map", Path("map.bmp"), "--generations", "23", "--quiet", "--frames", Path("f")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Without --every the step is 11, so 23 generations give frames at 11 and 22; the next would be
  // at 33.
  EXPECT_TRUE(std::filesystem::exists(Path("f/frame-0000000011.png")));
  EXPECT_TRUE(std::filesystem::exists(Path("f/frame-0000000022.png")));
  // The empty braces make the end iterator, so this counts the directory's entries and rules out a
  // third file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("f")), {}), 2);
}

}  // namespace
}  // namespace kestrava::simcli_test
