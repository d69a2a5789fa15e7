// Saves with hand-made states and run-state chunks: a count that would pass what a save can
// hold is refused before the run, a state chunk of any length is read as a short one is, a
// continued run's frames follow the earlier ones, messages show a file's bytes escaped, and a
// run of no generations reports the map's own count.
#include <cstring>
#include <limits>

#include "MapCensus.h"
#include "Png.h"
#include "PngChunks.h"
#include "SaveFile.h"
#include "SimCliSupport.h"
#include "World.h"

namespace kestrava::simcli_test {
namespace {

// Splices chosen run-state texts into a freshly written map picture, runs the command-line program
// on the result, and checks its exit code, its message and the files it leaves. StateAt supplies
// well-formed states at a chosen generation, while the parameter tables and cases supply malformed
// ones, and SaveWithStates turns either into a save. Other tests start from an ordinary map or
// drive a World directly, to pin the counting rules that the program's results rest on.
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// A save of `map` whose state chunks are `texts` (each under the run state's keyword), in
// place of its own.
std::vector<std::uint8_t> SaveWithStates(const Raster& map, const std::vector<std::string>& texts) {
  const std::vector<std::uint8_t> picture = WritePng(map);
  // The second chunk's offset is the cut: the PNG signature and IHDR stay in front, since IHDR
  // must be the first chunk, and the state chunks go in before the rest of the picture.
  const std::size_t afterHeader = ReadPngChunks(picture, "p")[1].offset;
  std::vector<std::uint8_t> save(picture.begin(), picture.begin() + afterHeader);
  for (const std::string& text : texts) {
    std::vector<std::uint8_t> data(kRunStateKeyword,
                                   kRunStateKeyword + std::strlen(kRunStateKeyword));
    // A tEXt chunk holds its keyword, one zero byte, then the text. strlen left the terminator out
    // above, so the separator is added by hand; without it keyword and text would run together.
    data.push_back(0);
    data.insert(data.end(), text.begin(), text.end());
    AppendPngChunk(save, "tEXt", data);
  }
  save.insert(save.end(), picture.begin() + afterHeader, picture.end());
  return save;
}

std::string StateAt(std::int64_t generation) {
  return RunStateText(RunState{7, generation, 0, {}});
}

TEST_F(SimCliTest, GenerationCountsThatWouldPassTheLargestAreRefusedBeforeTheRun) {
  WriteBytes(Path("last.png"), SaveWithStates(LivelyMap(), {StateAt(kMost)}));
  WriteBytes(Path("near.png"), SaveWithStates(LivelyMap(), {StateAt(kMost - 5)}));
  struct Case {
    std::string map;
    std::string generations;
  };
  // Each case goes past the largest count: by 5, by 1, and by 1 again, since kMost - 5 has room
  // for 5 more generations but not for 6.
  for (const Case& c : {Case{"last.png", "5"}, Case{"last.png", "1"}, Case{"near.png", "6"}}) {
    const SimRun run =
        RunSim({"--map", Path(c.map), "--generations", c.generations, "--out", Path("o.png")});
    EXPECT_EQ(run.exitCode, 1) << c.map << " " << c.generations << ": " << run.err;
    EXPECT_NE(run.err.find("would pass 9223372036854775807"), std::string::npos) << run.err;
    // A refusal must come before any output is created, and the successful run below writes to
    // this same name.
    EXPECT_FALSE(std::filesystem::exists(Path("o.png")));
  }
  // Up to the largest is fine, and what is written reads back.
  const SimRun full =
      RunSim({"--map", Path("near.png"), "--generations", "5", "--out", Path("o.png"), "--quiet"});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  const MapOrSave written = LoadMapOrSave(Path("o.png"));
  ASSERT_TRUE(written.state);
  EXPECT_EQ(written.state->generation, kMost);
  // The save now stands at the largest count, and a run of no generations adds nothing to it, so
  // it must still be accepted.
  EXPECT_EQ(RunSim({"--map", Path("o.png"), "--generations", "0", "--quiet"}).exitCode, 0);
}

// The first step goes from kMost - 1 to kMost. The next one must throw and leave the count as it
// was, because adding one to the largest signed value would be undefined behaviour.
TEST(WorldCount, NeverPassesTheLargestNorStartsBelowZero) {
  World world(LivelyMap(), RunState{1, kMost - 1, 0, {}});
  world.Step();
  EXPECT_EQ(world.Generation(), kMost);
  EXPECT_THROW(world.Step(), std::overflow_error);
  EXPECT_EQ(world.Generation(), kMost);
  EXPECT_THROW(World(LivelyMap(), RunState{1, -1, 0, {}}), std::invalid_argument);
}

// The first run stops at 60, having written frames 11 to 55; the second picks up from half.png and
// adds 66 to 99. Frames fall on multiples of 11 of the game's own count, not of the steps since
// the restart, so the folder must match that of one unbroken run of 100.
TEST_F(SimCliTest, AContinuedRunsFramesFollowTheEarlierOnesInOneFolder) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun first = RunSim({"--map", Path("map.bmp"), "--seed", "9", "--generations", "60",
                               "--frames", Path("fr"), "--out", Path("half.png"), "--quiet"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const SimRun rest =
      RunSim({"--map", Path("half.png"), "--generations", "40", "--frames", Path("fr"), "--quiet"});
  ASSERT_EQ(rest.exitCode, 0) << rest.err;
  const SimRun whole = RunSim({"--map", Path("map.bmp"), "--seed", "9", "--generations", "100",
                               "--frames", Path("all"), "--quiet"});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path("all")))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified. The numbers in the names are padded with zeros to ten digits,
  // so sorting by text also sorts by generation.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 9u);  // 11, 22, ..., 99
  EXPECT_EQ(names.back(), "frame-0000000099.png");
  for (const std::string& name : names)
    EXPECT_EQ(ReadText(Path("fr/" + name)), ReadText(Path("all/" + name))) << name;
  // Comparing by the names in "all" would not notice surplus files in "fr", such as a frame 71
  // counted from the restart, so the number of files is checked as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("fr")), {}), 9);

  // The same game again keeps its frames; another game's are never replaced.
  EXPECT_EQ(RunSim({"--map", Path("map.bmp"), "--seed", "9", "--generations", "30", "--frames",
                    Path("fr"), "--quiet"})
                .exitCode,
            0);
  // Read after the repeat of seed 9 and before the run with seed 10, which must fail at frame 11
  // and leave this later frame untouched.
  const std::string before = ReadText(Path("fr/frame-0000000022.png"));
  const SimRun other = RunSim({"--map", Path("map.bmp"), "--seed", "10", "--generations", "30",
                               "--frames", Path("fr"), "--quiet"});
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_NE(other.err.find("frame-0000000011.png: already holds another picture of generation 11"),
            std::string::npos)
      << other.err;
  EXPECT_EQ(ReadText(Path("fr/frame-0000000022.png")), before);
}

TEST_F(SimCliTest, FramesPastTheirNumbersRoomAreRefusedBeforeTheRun) {
  // 2147483640 + 20 is 2147483660, past the 2147483647 that frame numbers have room for, though
  // far below the limit on the generation count itself.
  WriteBytes(Path("late.png"), SaveWithStates(LivelyMap(), {StateAt(2147483640)}));
  const SimRun run =
      RunSim({"--map", Path("late.png"), "--generations", "20", "--frames", Path("fr")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("room for generations up to 2147483647"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("fr/frame-2147483641.png")));
}

// Each entry of texts becomes one state chunk, in order, and said is a part of the message
// expected on standard error.
struct StateChunks {
  const char* name;
  std::vector<std::string> texts;
  const char* said;
};

void PrintTo(const StateChunks& c, std::ostream* os) { *os << c.name; }

class LongStateChunks : public SimCliTest, public ::testing::WithParamInterface<StateChunks> {};

// Longer than the text chunks a map reader keeps, 64 KiB.
const std::string kLong(70000, 'x');

// A long text must get the same verdict as a short one. Where there are two states, that is the
// fault to be named, even if one of them also has a newer version. With --plain the same file must
// open as a mere picture, its states ignored.
TEST_P(LongStateChunks, AreRefusedAsShortOnesAreAndPlainOpensThePicture) {
  WriteBytes(Path("save.png"), SaveWithStates(LivelyMap(), GetParam().texts));
  const SimRun run = RunSim({"--map", Path("save.png"), "--generations", "1", "--quiet"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  const SimRun plain = RunSim({"--map", Path("save.png"), "--plain", "--generations", "0", "--out",
                               Path("o.bmp"), "--quiet"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(ReadMap(Path("o.bmp")), LivelyMap());
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, LongStateChunks,
    ::testing::Values(
        StateChunks{"Newer", {"kestrava-run 2\n" + kLong + "\n"}, "newer than this program"},
        StateChunks{"Damaged", {"kestrava-run 1\n" + kLong + "\n"}, "damaged run state"},
        StateChunks{"TwoOneLong", {StateAt(3), "kestrava-run 2\n" + kLong}, "two run states"},
        StateChunks{"TwoLong", {"kestrava-run 2\n" + kLong, StateAt(3) + kLong}, "two run states"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Accepts printable ASCII and line feeds; tabs, carriage returns and escape bytes fail. The cast
// gives bytes from 0x80 up their values of 128 to 255 even where char is signed, so the upper
// bound catches them together with 0x7F.
bool AllVisible(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte >= 0x7F) return false;
  }
  return true;
}

TEST_F(SimCliTest, MessagesShowAStatesBytesEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The cases cover a carriage return, a terminal escape sequence that clears the screen, bytes
  // that are not valid UTF-8, and a zero byte. The last is appended as a single char because a
  // string built from a literal would end there; it is shown as \0, so with the digit after it the
  // message reads \02.
  const std::vector<Case> cases{
      {"kestrava-run 1\r\ngenerator 1\r\n", "line ends are CR LF"},
      {"kestrava-run 1\ngenerator 1\x1b[2J\ngeneration 0\ncensus-phase 0\ndouble -\nfavour 0\n",
       "\"1\\x1b[2J\""},
      {"kestrava-run 1\ngenerator 1\ngeneration 0\ncensus-phase 0\ndouble -\nfavour 0\n\xff\xfe"
       "x 1\n",
       "\\xff\\xfe"},
      {std::string("kestrava-run 1\ngenerator 1") + '\0' +
           "2\ngeneration 0\ncensus-phase 0\ndouble -\nfavour 0\n",
       "\"1\\02\" is not a number"},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("save.png"), SaveWithStates(LivelyMap(), {c.text}));
    const SimRun run = RunSim({"--map", Path("save.png"), "--generations", "1", "--quiet"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
    // Finding the escaped form is not enough: the raw bytes must not appear elsewhere in the
    // message either.
    EXPECT_TRUE(AllVisible(run.err)) << run.err;
  }
}

TEST_F(SimCliTest, NoGenerationsReportTheMapsOwnCount) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun run = RunSim({"--map", Path("map.bmp"), "--generations", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Census count = CountSweptRows(LivelyMap());
  for (const Faction& f : kFactions) {
    // Faction numbers start at 1 and census entries at 0, hence the shift. Factions with no pixels
    // in the counted rows are not looked for.
    if (count[f.number - 1] == 0) continue;
    char line[16];
    // The count is right-aligned in eight places and ends its line, so 12 is sought as six spaces,
    // 12 and a line feed; the line feed keeps it from matching the start of a longer number.
    std::snprintf(line, sizeof line, "%8d\n", count[f.number - 1]);
    EXPECT_NE(run.out.find(std::string(f.caption)), std::string::npos);
    EXPECT_NE(run.out.find(line), std::string::npos) << f.number << "\n" << run.out;
  }
}

// On a map no generation changes, a sweep's census is the map's own count.
TEST(MapCensus, EqualsTheSweepsCensusOnAMapThatStaysAsItIs) {
  for (const SweepKind kind : {SweepKind::Plain, SweepKind::Fast}) {
    World world(BoxedMap(), RunState{5, 0, 0, {}}, kind);
    world.Step();
    // The comparison below holds only if the step left the map alone, so this is asserted first,
    // for both sweepers.
    ASSERT_EQ(world.Map(), BoxedMap());
    EXPECT_EQ(MapCensus(BoxedMap()), world.LatestCensus());
    EXPECT_EQ(MapCensus(BoxedMap()), CountSweptRows(BoxedMap()));
  }
}

}  // namespace
}  // namespace kestrava::simcli_test
