// A save's history chunk: what goes in comes back, a save with one is the same picture and
// state chunk as one without, and a chunk that is damaged, newer or outsized is refused while
// the picture and state still open.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "HistoryChunk.h"
#include "Legend.h"
#include "PngChunks.h"
#include "SaveFile.h"
#include "SmallMap.h"

namespace kestrava {
namespace {

// The state of the saves built here. Its generation, 5000, is the bound the histories are checked
// against: a change at 5000 passes, one at 5001 is refused.
RunState EndState() {
  RunState state;
  state.generator = 99;
  state.generation = 5000;
  state.censusPhase = 6;
  state.switches.doubleMove[19] = true;
  return state;
}

RecordedChange SwitchesAt(std::int64_t generation, int doubled, bool favour) {
  RecordedChange change;
  change.generation = generation;
  change.kind = WorldChange::Kind::Switches;
  change.switches.doubleMove[doubled] = true;
  change.switches.favour = favour;
  return change;
}

RecordedChange StrokeAt(std::int64_t generation, std::vector<PixelWrite> pixels) {
  RecordedChange change;
  change.generation = generation;
  change.kind = WorldChange::Kind::Pixels;
  change.pixels = std::move(pixels);
  return change;
}

// A game from generation 0 with strokes and switches on the way, two of them at one generation.
SavedHistory LongGame() {
  // Two changes share generation 7 and one stroke writes pixel (6, 4) twice, so the round trip
  // also checks that order is kept where generations or places are equal. The generator 4000000000
  // does not fit a signed 32-bit number.
  SavedHistory history;
  history.startMap = SmallMap();
  history.startState.generator = 4000000000u;
  history.startState.censusPhase = 3;
  history.startState.switches.favour = true;
  history.changes = {
      StrokeAt(0, {{0, 0, kFactions[0].colour}}),
      SwitchesAt(7, 2, false),
      StrokeAt(7, {{6, 4, Rgb{1, 2, 3}}, {6, 4, kOpenLand}, {3, 0, kFactions[19].colour}}),
      SwitchesAt(5000, 19, false),
  };
  history.marks = {{1000, 1, 0xFFFFFFFFu}, {2000, 0xDEADBEEFu, 7}, {5000, 99, 12345}};
  return history;
}

// The map is named by its sides and checksum and startMap is not set, which leaves the raster out
// of the chunk.
SavedHistory OnTheBuiltInMap() {
  SavedHistory history;
  history.builtInMap = RasterFingerprint{7, 5, 0x89ABCDEFu};
  history.startState.generation = 4990;
  return history;
}

TEST(HistoryChunk, RoundTrips) {
  for (const SavedHistory& history : {LongGame(), OnTheBuiltInMap()}) {
    const auto chunk = EncodeHistoryChunk(history);
    // The decoder is given the picture's sides and the save's generation, because it checks the
    // history against them.
    EXPECT_EQ(DecodeHistoryChunk(chunk, 7, 5, EndState().generation), history);
  }
  // Named, the built-in map costs a few bytes instead of its raster.
  EXPECT_LT(EncodeHistoryChunk(OnTheBuiltInMap()).size(), 40u);
}

TEST(HistoryChunk, FingerprintsAndMarksTellRastersApart) {
  Raster other = SmallMap();
  other.SetPixel(6, 4, kOpenLand);
  EXPECT_EQ(FingerprintOf(SmallMap()), FingerprintOf(SmallMap()));
  EXPECT_NE(FingerprintOf(SmallMap()), FingerprintOf(other));
  // The same bytes in another shape are another map.
  EXPECT_NE(FingerprintOf(Raster(5, 7, kSea)), FingerprintOf(Raster(7, 5, kSea)));

  // RunState's first two values are the generator, 7, and the generation, 3, which the mark must
  // carry over along with the raster's checksum.
  World world(SmallMap(), RunState{7, 3, 0, {}});
  const HistoryMark mark = MarkOf(world);
  EXPECT_EQ(mark.generation, 3);
  EXPECT_EQ(mark.generator, 7u);
  EXPECT_EQ(mark.rasterCrc, FingerprintOf(SmallMap()).crc);
}

// The save without its history chunk is the save an earlier build wrote, byte for byte.
TEST(SaveWithHistory, KeepsThePictureAndStateAsTheyWere) {
  const SavedHistory history = LongGame();
  const auto plain = EncodeSave(SmallMap(), EndState());
  const auto save = EncodeSave(SmallMap(), EndState(), &history);
  std::vector<std::uint8_t> withoutHistory;
  int histories = 0;
  const auto chunks = ReadPngChunks(save, "s.png");
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::size_t end = i + 1 < chunks.size() ? chunks[i + 1].offset : save.size();
    if (chunks[i].type == kHistoryChunkType) {
      ++histories;
      continue;
    }
    withoutHistory.insert(withoutHistory.end(), save.begin() + chunks[i].offset,
                          save.begin() + end);
  }
  // Without this count a save that held no history would pass the comparison below.
  EXPECT_EQ(histories, 1);
  // The 8-byte PNG signature belongs to no chunk, so the loop left it out.
  withoutHistory.insert(withoutHistory.begin(), save.begin(), save.begin() + 8);
  EXPECT_EQ(withoutHistory, plain);

  const MapOrSave read = DecodeMapOrSave(save, "s.png");
  EXPECT_EQ(read.map, SmallMap());
  EXPECT_EQ(read.state, EndState());
  EXPECT_EQ(read.history, history);
  EXPECT_EQ(read.historyFault, "");
  EXPECT_FALSE(DecodeMapOrSave(plain, "s.png").history);
  EXPECT_FALSE(DecodeMapOrSave(save, "s.png", true).history);
}

// Hand-made chunk data: the version, then a zlib stream of `payload`.
std::vector<std::uint8_t> Chunk(std::uint8_t version, const std::vector<std::uint8_t>& payload) {
  // compressBound gives the most the stream can take; compress2 then puts the real length in size,
  // and the vector is cut to it. The version byte stays outside the stream.
  uLongf size = compressBound(static_cast<uLong>(payload.size()));
  std::vector<std::uint8_t> chunk(1 + size);
  chunk[0] = version;
  compress2(chunk.data() + 1, &size, payload.data(), static_cast<uLong>(payload.size()), 9);
  chunk.resize(1 + size);
  return chunk;
}

// Writes seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes
// 0xAC 0x02. Zero still takes one byte.
void PutCount(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// A start on the built-in 7 x 5 map at generation 0, then `rest`.
std::vector<std::uint8_t> Payload(const std::vector<std::uint64_t>& rest) {
  std::vector<std::uint8_t> out{0, 7, 5, 1, 0, 0, 0, 0};
  for (const std::uint64_t value : rest) PutCount(out, value);
  return out;
}

// The save of SmallMap and EndState with `data` as its history chunk (given twice if asked).
std::vector<std::uint8_t> SaveWithChunk(const std::vector<std::uint8_t>& data, int copies = 1) {
  std::vector<std::uint8_t> save = EncodeSave(SmallMap(), EndState());
  // An empty IEND chunk is 12 bytes: length, type and CRC of 4 each. It is lifted off and put back
  // because it must stay last.
  std::vector<std::uint8_t> iend(save.end() - 12, save.end());
  save.resize(save.size() - 12);
  for (int i = 0; i < copies; ++i) AppendPngChunk(save, kHistoryChunkType, data);
  save.insert(save.end(), iend.begin(), iend.end());
  return save;
}

struct BadHistory {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  std::vector<std::uint8_t> save;
  std::string said;
};

void PrintTo(const BadHistory& bad, std::ostream* os) { *os << bad.name; }

std::vector<BadHistory> AllBadHistories() {
  std::vector<BadHistory> cases;
  auto withHistory = [](SavedHistory history) {
    return EncodeSave(SmallMap(), EndState(), &history);
  };
  std::vector<std::uint8_t> flipped = withHistory(LongGame());
  // IEND takes the last 12 bytes and the history's CRC the 4 before it, so 20 back is among the
  // chunk's last four data bytes. The CRC is left as it was.
  flipped[flipped.size() - 20] ^= 0x10;  // inside the history chunk, the last before IEND
  cases.push_back({"Flipped", flipped, "the save's history is damaged (CRC)"});
  // What follows the 2 is no zlib stream, so the version has to be judged before inflating.
  cases.push_back({"Newer", SaveWithChunk({2, 'a', 'n', 'y'}), "format 2 is newer than"});
  cases.push_back({"FormatZero", SaveWithChunk(Chunk(0, Payload({0, 0}))), "format 0"});
  cases.push_back({"NotZlib", SaveWithChunk({1, 'n', 'o', 't', 'z'}), "compressed data"});
  cases.push_back({"Empty", SaveWithChunk({}), "cut short"});
  std::vector<std::uint8_t> cut = Chunk(1, Payload({0, 0}));
  // Cuts into the 4-byte checksum that ends a zlib stream; the PNG chunk around it still has a
  // correct CRC.
  cut.resize(cut.size() - 3);
  cases.push_back({"ZlibCutShort", SaveWithChunk(cut), "compressed data"});
  std::vector<std::uint8_t> trailing = Chunk(1, Payload({0, 0}));
  trailing.push_back(0);
  cases.push_back({"AfterZlib", SaveWithChunk(trailing), "bytes follow its compressed data"});
  // A few kilobytes that would inflate to more than any history holds.
  cases.push_back({"Bomb", SaveWithChunk(Chunk(1, std::vector<std::uint8_t>(kMaxHistoryBytes + 1))),
                   "inflates past"});
  // One change is announced and no byte is left for it. The payload below ends properly after two
  // zero counts and then has a 7 too many.
  cases.push_back({"CutPayload", SaveWithChunk(Chunk(1, Payload({1}))), "the count of changes"});
  cases.push_back({"AfterEnd", SaveWithChunk(Chunk(1, Payload({0, 0, 7}))), "after its end"});
  cases.push_back({"StartKind", SaveWithChunk(Chunk(1, {9})), "start of unknown kind 9"});
  cases.push_back({"ChangeKind", SaveWithChunk(Chunk(1, Payload({1, 4, 5}))), "unknown kind 5"});
  // A count of 2 to the 60th has to be weighed against the bytes left before any memory is
  // reserved for it.
  cases.push_back({"CountsPastTheBytes", SaveWithChunk(Chunk(1, Payload({std::uint64_t{1} << 60}))),
                   "the count of changes"});
  // Reads as one change, at generation 0, of kind 1, a stroke, with 1048576 pixels and no bytes
  // for them.
  cases.push_back(
      {"StrokePastTheBytes", SaveWithChunk(Chunk(1, Payload({1, 0, 1, 1 << 20}))), "pixel count"});
  // Twenty factions and favour fill bits 0 to 20, so bit 21 is the first without a switch.
  cases.push_back(
      {"SwitchesOutOfRange", SaveWithChunk(Chunk(1, Payload({1, 0, 0, 1 << 21}))), "switches"});
  cases.push_back({"StrokeWithoutColour", SaveWithChunk(Chunk(1, Payload({1, 0, 1, 1, 0, 0}))),
                   "first pixel has no colour"});
  // One step left of (0, 0).
  cases.push_back({"PixelLeftOfTheMap",
                   SaveWithChunk(Chunk(1, Payload({1, 0, 1, 1, 3, 0, 9, 9, 9}))),
                   "a pixel's x -1 is outside"});
  // No changes, then two marks of three numbers each. The generation is stored as a step from the
  // mark before, so 10 and then 0 both mean generation 10.
  cases.push_back({"TwoMarksAtOneGeneration",
                   SaveWithChunk(Chunk(1, Payload({0, 2, 10, 1, 1, 0, 1, 1}))), "two marks"});

  // EncodeSave writes these histories without complaint; the refusal comes from the decoder.
  SavedHistory late = LongGame();
  late.changes.push_back(SwitchesAt(5001, 0, false));
  cases.push_back(
      {"ChangePastTheSave", withHistory(late), "a change's generation lies past the save's, 5000"});
  SavedHistory markLate = LongGame();
  markLate.marks.push_back({6000, 0, 0});
  cases.push_back({"MarkPastTheSave", withHistory(markLate), "a mark's generation"});
  SavedHistory startLate = OnTheBuiltInMap();
  startLate.startState.generation = 5001;
  cases.push_back({"StartPastTheSave", withHistory(startLate), "starting generation"});
  SavedHistory outside = LongGame();
  outside.changes[0].pixels[0].x = 7;
  cases.push_back(
      {"PixelOutside", withHistory(outside), "a pixel's x 7 is outside the map's 0 to 6"});
  SavedHistory otherSize = LongGame();
  // 5 x 7 has as many pixels as 7 x 5, so the sides themselves must be compared.
  otherSize.startMap = Raster(5, 7, kSea);
  cases.push_back({"RasterOfAnotherSize", withHistory(otherSize), "not the size"});
  SavedHistory otherMap = OnTheBuiltInMap();
  otherMap.builtInMap->width = 640;
  cases.push_back({"MapOfAnotherSize", withHistory(otherMap), "640 x 5 pixels"});
  // A packed raster that claims 65536 x 65536 pixels in a few bytes: refused unpacked.
  cases.push_back({"HugeRaster",
                   SaveWithChunk(Chunk(1, {1, 7, 0x80, 0x80, 0x04, 0x80, 0x80, 0x04, 1, 0, 0, 0})),
                   "not the size"});
  cases.push_back({"Twice", SaveWithChunk(EncodeHistoryChunk(LongGame()), 2), "given twice"});
  return cases;
}

class BadHistories : public ::testing::TestWithParam<BadHistory> {};

TEST_P(BadHistories, AreRefusedWhileThePictureAndStateOpen) {
  // A bad history is reported in historyFault and not thrown, so the map and state still come
  // back.
  const MapOrSave read = DecodeMapOrSave(GetParam().save, "s.png");
  EXPECT_EQ(read.map, SmallMap());
  EXPECT_EQ(read.state, EndState());
  EXPECT_FALSE(read.history);
  EXPECT_EQ(read.historyFault.rfind("s.png: the save's ", 0), 0u) << read.historyFault;
  EXPECT_NE(read.historyFault.find(GetParam().said), std::string::npos) << read.historyFault;
}

INSTANTIATE_TEST_SUITE_P(Table, BadHistories, ::testing::ValuesIn(AllBadHistories()),
                         [](const auto& test) { return test.param.name; });

TEST(HistoryChunk, NewerIsToldFromDamaged) {
  try {
    // The version byte alone is enough for the verdict of newer; below, a known version before
    // broken data is not newer but damaged.
    DecodeHistoryChunk(std::vector<std::uint8_t>{3}, 7, 5, 0);
    ADD_FAILURE() << "accepted";
  } catch (const HistoryChunkError& e) {
    EXPECT_TRUE(e.Newer());
  }
  try {
    DecodeHistoryChunk(std::vector<std::uint8_t>{1, 0}, 7, 5, 0);
    ADD_FAILURE() << "accepted";
  } catch (const HistoryChunkError& e) {
    EXPECT_FALSE(e.Newer());
  }
}

}  // namespace
}  // namespace kestrava
