// The summary CSV: what --summary writes reads back the same, and anything that is not such
// a summary is refused with the file and the line named.
#include "Files.h"
#include "Legend.h"
#include "SimCliSupport.h"
#include "TournamentSummary.h"

namespace kestrava::simcli {
namespace {

using simcli_test::SimCliTest;

// Turns rows into CSV text, writes it to the test's folder and reads it back, expecting either
// equal rows or an IoError with a precise message. Kind and Rows are the shared inputs of the file
// tests. Refusals start from the good line made from Rows()[1]: WithFields swaps single fields in
// it, and the parameterised test expands the marks in each table entry before reading. Changing
// that row or Kind therefore also changes what the table's messages must say.
TournamentKind Kind() {
  TournamentKind kind{MapFingerprint(simcli_test::LivelyMap()), 40, {}};
  kind.switches.doubleMove[0] = true;
  kind.switches.doubleMove[13] = true;
  kind.switches.favour = true;
  return kind;
}

// Rows at the edges: the largest 32-bit seed with factions 3 and 7 tied, seed 0 with one huge
// count, and a world with nobody left. Other tests pick rows by index, so the order matters.
std::vector<WorldRow> Rows() {
  WorldRow tied{4294967295u, {}, 0};
  tied.census[2] = 9;
  tied.census[6] = 9;
  WorldRow single{0, {}, 123456789u};
  single.census[19] = 268435456;  // the most pixels any map has
  WorldRow empty{77, {}, 5};
  return {tied, single, empty};
}

TEST(TournamentLeaders, MostPixelsTiesInFactionOrderNoneWhenAllGone) {
  Census census{};
  // All counts are equal here, but a highest count of 0 makes no leader.
  EXPECT_TRUE(Leaders(census).empty());
  census[5] = 3;
  EXPECT_EQ(Leaders(census), std::vector<int>{6});
  census[19] = 3;
  census[0] = 3;
  census[10] = 2;
  // Factions 1, 6 and 20 share the highest count, 3; faction 11 has 2 and stays out. The order is
  // by number, not by when the counts were set.
  EXPECT_EQ(Leaders(census), (std::vector<int>{1, 6, 20}));
}

TEST(TournamentMapFingerprint, NamesPixelsAndSize) {
  const Raster map = simcli_test::LivelyMap();
  // A copy has its own pixel storage, so the fingerprint must come from the contents.
  EXPECT_EQ(MapFingerprint(map), MapFingerprint(Raster(map)));
  Raster changed = map;
  // The check below needs this pixel of the map to be something other than sea beforehand.
  changed.SetPixel(3, 3, kSea);
  EXPECT_NE(MapFingerprint(changed), MapFingerprint(map));
  // The same bytes in another shape are another map.
  EXPECT_NE(MapFingerprint(Raster(4, 6, kSea)), MapFingerprint(Raster(6, 4, kSea)));
}

TEST_F(SimCliTest, SummaryReadsBackWhatWasWritten) {
  std::string text = SummaryCsvHeader();
  for (const WorldRow& row : Rows()) text += SummaryCsvLine(row, Kind());
  // The fields in between are the 40 generations and the double movers, slots 0 and 13 written as
  // factions 1 and 14.
  EXPECT_NE(text.find(",3 7,40,1 14,on,"), text.npos) << text;  // tied leaders, switches
  simcli_test::WriteText(Path("s.csv"), text);
  const SummaryFile file = ReadSummaryCsv(Path("s.csv"));
  EXPECT_EQ(file.rows, Rows());
  ASSERT_TRUE(file.kind);
  EXPECT_EQ(*file.kind, Kind());

  // Saved again by a spreadsheet on Windows.
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  simcli_test::WriteText(Path("crlf.csv"), crlf);
  EXPECT_EQ(ReadSummaryCsv(Path("crlf.csv")).rows, Rows());

  simcli_test::WriteText(Path("none.csv"), SummaryCsvHeader());
  const SummaryFile none = ReadSummaryCsv(Path("none.csv"));
  EXPECT_TRUE(none.rows.empty());
  // The tournament's settings are written on each row, so a file with only a header has none to
  // give.
  EXPECT_FALSE(none.kind);
}

struct BadSummary {
  std::string name;
  std::string text;  // with @ for the header and # for a good row
  std::string said;
};

void PrintTo(const BadSummary& bad, std::ostream* os) { *os << bad.name; }

class BadSummaries : public SimCliTest, public ::testing::WithParamInterface<BadSummary> {};

TEST_F(SimCliTest, SummaryRowsAreCheckedAgainstTheirMapsPixels) {
  std::vector<std::string> lines{SummaryCsvHeader(), SummaryCsvLine(Rows()[0], Kind())};
  Census counts = Rows()[0].census;
  std::int64_t pixels = 0;
  for (const std::int32_t count : counts) pixels += count;
  simcli_test::WriteText(Path("s.csv"), lines[0] + lines[1]);
  // The limit itself is allowed: the row holds 9 + 9 = 18 pixels, which passes at 18 and is
  // refused at 17.
  EXPECT_EQ(ReadSummaryCsv(Path("s.csv"), pixels).rows.size(), 1u);
  try {
    ReadSummaryCsv(Path("s.csv"), pixels - 1);
    FAIL() << "read without complaint";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("line 2: the counts add up to " + std::to_string(pixels) +
                                         " pixels, more than the " + std::to_string(pixels - 1)),
              std::string::npos)
        << e.what();
  }
}

TEST_P(BadSummaries, RefusedNamingFileAndLine) {
  const std::string good = SummaryCsvLine(Rows()[1], Kind());
  std::string text;
  for (const char c : GetParam().text) {
    // Every @ and # is expanded, also in lines made by WithField, so no replacement value may
    // contain either character.
    text += c == '@' ? SummaryCsvHeader() : c == '#' ? good : std::string(1, c);
  }
  simcli_test::WriteText(Path("bad.csv"), text);
  try {
    ReadSummaryCsv(Path("bad.csv"));
    FAIL() << "read without complaint";
  } catch (const IoError& e) {
    const std::string message = e.what();
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the path.
    EXPECT_EQ(message.rfind(Path("bad.csv"), 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().said), message.npos) << message;
  }
}

// A good row with some fields replaced, by their index.
std::string WithFields(const std::vector<std::pair<std::size_t, std::string>>& values) {
  std::string line = SummaryCsvLine(Rows()[1], Kind());
  for (const auto& [index, value] : values) {
    // The start is found afresh for each replacement, so an earlier one of another length does no
    // harm. A value containing a comma would shift the fields after it.
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = line.find(',', start) + 1;
    // The last field, index 26, has no comma after it; the search then yields npos and the minimum
    // stops just before the newline, which stays in place.
    const std::size_t end = std::min(line.find(',', start), line.size() - 1);
    line.replace(start, end - start, value);
  }
  return line;
}

std::string WithField(std::size_t index, const std::string& value) {
  return WithFields({{index, value}});
}

// Field 0 is the seed, 1 to 20 the counts, 22 the leaders, 23 the generations, 24 to 26 the double
// movers, favour and map. In "impossible" two counts of 2147483647 join faction 20's 268435456,
// making 4563402750, which a 32-bit sum would wrap; the leaders become "1 2" so that only the
// total is wrong. In "mixed" the second row says 41 generations against 40. The entry names become
// test names, so they must be plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSummaries,
    ::testing::Values(
        BadSummary{"empty", "", "empty, not a tournament summary"},
        BadSummary{"census", "generation,a,b\n1,2,3\n", "a census CSV"},
        BadSummary{"other", "x,y\n", "not a tournament summary"},
        BadSummary{"short", "@#1,2,3\n", "line 3: 3 columns, not 27"},
        BadSummary{"seed", "@" + WithField(0, "4294967296"),
                   "line 2: \"4294967296\" in column \"seed\""},
        BadSummary{"count", "@" + WithField(4, "-3"),
                   "in column \"" + std::string(kFactions[3].caption)},
        BadSummary{"leader", "@" + WithField(22, "3"), "line 2: the leader \"3\" does not match"},
        BadSummary{"faction", "@" + WithField(24, "21"), "column \"double\""},
        BadSummary{"favour", "@" + WithField(25, "yes"), "column \"favour\" says \"yes\""},
        BadSummary{"map", "@" + WithField(26, "Map.bmp"), "not a map's 16 hex digits"},
        BadSummary{"mixed", "@#" + WithField(23, "41"), "line 3: a world of another tournament"},
        BadSummary{"impossible",
                   "@#" + WithFields({{1, "2147483647"}, {2, "2147483647"}, {22, "1 2"}}),
                   "line 3: the counts add up to 4563402750 pixels, more than the 268435456"},
        BadSummary{"escaped", "@" + WithField(25, "\x1b[2J\r\xff"),
                   "says \"\\x1b[2J\\r\\xff\", not on or off"},
        BadSummary{"long", "@#" + std::string(5000, '7') + "\n", "line 3: longer than 4096 bytes"}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace kestrava::simcli
