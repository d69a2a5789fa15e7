// Saves: the run state's text, the PNG chunk walker, and pictures that carry the state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>

#include "Bmp.h"
#include "Legend.h"
#include "MapFile.h"
#include "PngChunks.h"
#include "RunState.h"
#include "SaveFile.h"
#include "SmallMap.h"
#include "WindowGeometry.h"

namespace kestrava {
namespace {

// Values chosen to strain the text form: the generator is above 2147483647, so it would not fit a
// signed 32-bit number, the generation needs more than 32 bits, and phase 10 is the last one
// accepted, 11 being refused in the table below.
RunState SomeState() {
  RunState state;
  state.generator = 4000000000u;
  state.generation = 123456789012;
  state.censusPhase = 10;
  // The array counts factions from 0 and the text from 1, so indices 2 and 6 are written as "3,7".
  state.switches.doubleMove[2] = state.switches.doubleMove[6] = true;
  state.switches.favour = true;
  return state;
}

TEST(RunStateText, RoundTripsAndKeepsItsForm) {
  // The form is what saves on disk hold; it must not drift.
  EXPECT_EQ(RunStateText(SomeState()),
            "kestrava-run 1\ngenerator 4000000000\ngeneration 123456789012\ncensus-phase 10\n"
            "double 3,7\nfavour 1\n");
  // Numbers at their upper ends and a full faction list. The generator here is one below the
  // 4294967296 that SeedTooLarge expects to be refused.
  RunState all;
  all.switches.doubleMove.fill(true);
  all.generator = 0xFFFFFFFFu;
  all.generation = std::numeric_limits<std::int64_t>::max();
  all.censusPhase = 10;
  for (const RunState& state : {RunState{}, SomeState(), all}) {
    EXPECT_EQ(ParseRunState(RunStateText(state)), state) << RunStateText(state);
  }
  // With no faction set the list is written as a dash. An empty value would not read back: the
  // EmptyList row expects it to be refused.
  EXPECT_EQ(RunStateText(RunState{}).find("double -\n") != std::string::npos, true);
}

// One row of the table: a text that must not parse, a fragment its error message must contain, and
// whether the error must report a newer format rather than a damaged state.
struct BadState {
  std::string name;
  std::string text;
  std::string said;
  bool newer = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadState. Failures then show the row's name.
void PrintTo(const BadState& bad, std::ostream* os) { *os << bad.name; }

class BadStates : public ::testing::TestWithParam<BadState> {};

// ADD_FAILURE records and does not throw, so an accepted text never reaches the catch. Only a
// fragment of the message is compared, which leaves its wording free to change around that
// fragment.
TEST_P(BadStates, AreRefusedSayingWhy) {
  try {
    ParseRunState(GetParam().text);
    ADD_FAILURE() << "accepted";
  } catch (const RunStateError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().said), std::string::npos) << e.what();
    EXPECT_EQ(e.Newer(), GetParam().newer);
  }
}

// The good lines that follow the generator line in format 1. Rows put a faulty beginning before
// it, so that the fault under test is the only one.
const std::string kTail = "generation 5\ncensus-phase 5\ndouble -\nfavour 0\n";

// CutShort keeps 20 characters of the tail, "generation 5", its line end and "census-", so the
// text stops inside a line. NewerAndLong shows that the version is judged before the length: the
// same kind of overrun under version 1 is TooLong. The names become test names, so they must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, BadStates,
    ::testing::Values(
        BadState{"Empty", "", "does not begin with kestrava-run"},
        BadState{"OtherText", "hello world\n", "does not begin with kestrava-run"},
        BadState{"Newer", "kestrava-run 2\nwhatever comes later\n", "newer", true},
        BadState{"VersionZero", "kestrava-run 0\ngenerator 1\n" + kTail, "format 0"},
        BadState{"CutShort", "kestrava-run 1\ngenerator 1\n" + kTail.substr(0, 20), "cut short"},
        BadState{"Missing", "kestrava-run 1\n" + kTail, "generator is missing"},
        BadState{"Twice", "kestrava-run 1\ngenerator 1\ngenerator 2\n" + kTail, "twice"},
        BadState{"Unknown", "kestrava-run 1\ngenerator 1\nspeed 3\n" + kTail, "unknown line"},
        BadState{"NoValue", "kestrava-run 1\ngenerator\n" + kTail, "no value"},
        BadState{"SeedTooLarge", "kestrava-run 1\ngenerator 4294967296\n" + kTail, "generator"},
        BadState{"NegativeGeneration",
                 "kestrava-run 1\ngenerator 1\ngeneration -5\ncensus-phase 5\ndouble -\nfavour 0\n",
                 "generation"},
        BadState{"PhaseEleven",
                 "kestrava-run 1\ngenerator 1\ngeneration 5\ncensus-phase 11\ndouble -\nfavour 0\n",
                 "census-phase"},
        BadState{
            "FactionTwentyOne",
            "kestrava-run 1\ngenerator 1\ngeneration 5\ncensus-phase 1\ndouble 3,21\nfavour 0\n",
            "double"},
        BadState{"EmptyList",
                 "kestrava-run 1\ngenerator 1\ngeneration 5\ncensus-phase 1\ndouble \nfavour 0\n",
                 "double"},
        BadState{"CrLf", "kestrava-run 1\r\ngenerator 1\r\n", "line ends are CR LF"},
        BadState{"TooLong", "kestrava-run 1\ngenerator 1\n" + kTail + std::string(2000, 'x'),
                 "longer than a state of format 1 can be"},
        BadState{"NewerAndLong", "kestrava-run 2\n" + std::string(100000, 'x'), "newer", true},
        BadState{"FavourTwo",
                 "kestrava-run 1\ngenerator 1\ngeneration 5\ncensus-phase 1\ndouble -\nfavour 2\n",
                 "favour"}),
    [](const auto& test) { return test.param.name; });

TEST(PngChunks, WalksAPictureAndSeesEveryCrc) {
  std::vector<std::uint8_t> png = WritePng(SmallMap());
  auto chunks = ReadPngChunks(png, "p.png");
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[0].offset, 8u);
  EXPECT_EQ(chunks[0].data.size(), 13u);
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");
  for (const auto& chunk : chunks) EXPECT_TRUE(chunk.crcMatches) << chunk.type;

  // Skipping 8 bytes passes the chunk's length and type. The flipped bit leaves the layout whole,
  // so the walker still returns the chunk and reports the mismatch in crcMatches instead of
  // throwing.
  png[chunks[1].offset + 8] ^= 0x40;  // a byte of the pixel data
  chunks = ReadPngChunks(png, "p.png");
  EXPECT_FALSE(chunks[1].crcMatches);
  EXPECT_TRUE(chunks[0].crcMatches);
}

// Every prefix of a good file and every oversized length is refused with the file's name,
// before anything is read past the end.
TEST(PngChunks, RefusesCutAndOverlongFiles) {
  const std::vector<std::uint8_t> png = WritePng(SmallMap());
  // Starts with the empty file and stops one byte short of the whole one, which is good and would
  // be accepted.
  for (std::size_t size = 0; size < png.size(); ++size) {
    const std::vector<std::uint8_t> cut(png.begin(), png.begin() + size);
    try {
      ReadPngChunks(cut, "cut.png");
      ADD_FAILURE() << size << " bytes accepted";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cut.png: ", 0), 0u) << e.what();
    }
  }
  // The first chunk's length lies in bytes 8 to 11, highest byte first. Adding to 0xFFFFFFFF wraps
  // round in 32-bit arithmetic, while 14 is just one more than the 13 bytes IHDR holds and would
  // put the next chunk one byte out of step.
  for (const std::uint32_t length : {0xFFFFFFFFu, 0x10000001u, 14u}) {
    std::vector<std::uint8_t> bad = png;
    for (int i = 0; i < 4; ++i) bad[8 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    EXPECT_THROW(ReadPngChunks(bad, "long.png"), IoError) << length;
  }
}

// A chunk of this keyword with a good CRC, in place of the save's own.
std::vector<std::uint8_t> WithStateText(const std::vector<std::uint8_t>& save, std::string text) {
  // Relies on the order EncodeSave writes: chunk 1 is the state and chunk 2 follows it. Everything
  // before the first and from the second on is copied unchanged.
  const auto chunks = ReadPngChunks(save, "s");
  std::vector<std::uint8_t> out(save.begin(), save.begin() + chunks[1].offset);
  // A tEXt chunk holds its keyword, a zero byte and then the text, which has no terminator of its
  // own.
  std::vector<std::uint8_t> data{'k', 'e', 's', 't', 'r', 'a', 'v', 'a', '-', 'r', 'u', 'n', 0};
  data.insert(data.end(), text.begin(), text.end());
  AppendPngChunk(out, "tEXt", data);
  out.insert(out.end(), save.begin() + chunks[2].offset, save.end());
  return out;
}

TEST(SaveFile, PictureAndStateComeBackExactly) {
  const std::vector<std::uint8_t> save = EncodeSave(SmallMap(), SomeState());
  const MapOrSave read = DecodeMapOrSave(save, "s.png");
  EXPECT_EQ(read.map, SmallMap());
  EXPECT_EQ(read.state, SomeState());
  // An ordinary picture to anything else: Qt's own reader gives the same pixels.
  QImage image;
  ASSERT_TRUE(image.loadFromData(save.data(), static_cast<int>(save.size()), "PNG"));
  EXPECT_EQ(image.pixelColor(3, 2),
            QColor(kFactions[13].colour.r, kFactions[13].colour.g, kFactions[13].colour.b));
  EXPECT_EQ(image.text(QString::fromLatin1(kRunStateKeyword)).toStdString(),
            RunStateText(SomeState()));

  // A picture without a state is no error: the map is read and the state stays empty, for PNG and
  // BMP alike.
  const MapOrSave plain = DecodeMapOrSave(WritePng(SmallMap()), "p.png");
  EXPECT_EQ(plain.map, SmallMap());
  EXPECT_FALSE(plain.state);
  EXPECT_FALSE(DecodeMapOrSave(WriteBmp(SmallMap()), "p.bmp").state);
}

TEST(SaveFile, DamagedOrNewerStateIsRefusedButThePictureStillOpens) {
  const std::vector<std::uint8_t> save = EncodeSave(SmallMap(), SomeState());
  std::vector<std::uint8_t> flipped = save;
  const auto chunks = ReadPngChunks(save, "s");
  ASSERT_EQ(chunks[1].type, "tEXt");
  // Past length and type, the keyword and its zero byte take 13 of the 30 bytes, so this hits
  // character 17 of the text, the "n" of "generator", and makes it an "o". The keyword stays
  // intact and the stored CRC no longer fits.
  flipped[chunks[1].offset + 8 + 30] ^= 0x01;  // inside the state text
  // Three separate grounds for refusal: a CRC that does not match, a later format, and a format 1
  // text that has a good CRC but does not parse.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* said;
  } cases[] = {
      {"flipped", flipped, "damaged (CRC)"},
      {"newer", WithStateText(save, "kestrava-run 7\nsomething\n"), "newer"},
      {"nonsense", WithStateText(save, "kestrava-run 1\ngenerator x\n"), "damaged run state"},
  };
  for (const auto& c : cases) {
    try {
      DecodeMapOrSave(c.bytes, "s.png");
      ADD_FAILURE() << c.name << " accepted";
    } catch (const SaveStateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("s.png: ", 0), 0u) << e.what();
    }
    // With the third argument true, the same bytes that were just refused give their picture, and
    // the state is left empty rather than half read.
    const MapOrSave picture = DecodeMapOrSave(c.bytes, "s.png", true);
    EXPECT_EQ(picture.map, SmallMap()) << c.name;
    EXPECT_FALSE(picture.state) << c.name;
  }
}

// The window's open (Ctrl+O, --map, a dropped file) reads through here: a FIFO nobody writes
// is refused at once, never waited on.
TEST(SaveFile, LoadRefusesAFifoWithoutWaitingForAWriter) {
  // The process id keeps test runs going on at the same time from using each other's FIFO.
  const std::string fifo =
      (std::filesystem::temp_directory_path() / ("kestrava-fifo-" + std::to_string(::getpid())))
          .string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO to read normally blocks until a writer comes, so the load runs on its own
  // thread and the test can give up waiting after five seconds.
  auto load = std::async(std::launch::async, [&]() -> std::string {
    try {
      LoadMapOrSave(fifo);
      return "opened";
    } catch (const IoError& e) {
      return e.what();
    }
  });
  const bool ended = load.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!ended) {
    // Let the blocked open go on, so the test ends.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ::close(writer);
  }
  // The result is collected and the FIFO removed before the assertion, because a failed ASSERT
  // leaves the test at once.
  const std::string said = load.get();
  ::unlink(fifo.c_str());
  ASSERT_TRUE(ended) << "waited for a writer";
  EXPECT_EQ(said, fifo + ": is a FIFO, not a regular file; only regular files are read");
}

// The window refuses a picture larger than its map area by the header's size, before a pixel
// is read: only the headers of these are written.
TEST(SaveFile, PicturesLargerThanTheWindowsAreRefusedByTheirHeader) {
  const auto folder = std::filesystem::temp_directory_path();
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Width and height are stored highest byte first: 0, 0, 0x40, 0 is 0x4000, or 16384.
  const std::vector<std::uint8_t> header{0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 2, 0, 0, 0};
  AppendPngChunk(png, "IHDR", header);
  std::vector<std::uint8_t> bmp = WriteBmp(Raster(4, 4, kSea));
  // 54 bytes are the 14-byte file header and the 40-byte info header, so no pixel is left.
  bmp.resize(54);
  // The width is stored lowest byte first: 0x81, 0x02 is 0x0281, or 641, one over the limit. The
  // height stays 4, so the width alone must cause the refusal.
  bmp[18] = 0x81;  // 641 wide
  bmp[19] = 0x02;
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string said;
  };
  for (const Case& c : {Case{"huge.png", png, "16384 x 16384"}, Case{"wide.bmp", bmp, "641 x 4"}}) {
    const std::string path =
        (folder / ("kestrava-" + std::to_string(::getpid()) + c.name)).string();
    {
      // The inner block closes the stream, so the bytes are in the file before it is loaded.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(c.bytes.data()),
                static_cast<std::streamsize>(c.bytes.size()));
    }
    try {
      LoadMapOrSave(path, false, kMapAreaLimit);
      ADD_FAILURE() << c.name << " opened";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()),
                path + ": maps of up to 640 x 512 pixels are opened here; this one is " + c.said);
    }
    // Without the limit the header alone gets as far as the decoder.
    EXPECT_THROW(LoadMapOrSave(path), IoError);
    // The checks above carry on after a mismatch, so the file is removed then too.
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace kestrava
