// Small inputs that would cost far too much: chunks that carry no pixels are bounded, a summary
// is read a line at a time and refused at its first bad line, counts are checked against the
// map, and the table's columns stay apart for the largest counts a map can hold.
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "Png.h"
#include "PngChunks.h"
#include "SimCliSupport.h"
#include "TournamentSummary.h"

namespace kestrava::simcli_test {
namespace {

// LivelyMap's PNG with `count` empty chunks of an unknown ancillary type after its header.
std::string WithEmptyChunks(int count) {
  const std::vector<std::uint8_t> png = WritePng(LivelyMap());
  const std::size_t afterHeader = ReadPngChunks(png, "p")[1].offset;
  std::vector<std::uint8_t> out(png.begin(), png.begin() + afterHeader);
  for (int i = 0; i < count; ++i) AppendPngChunk(out, "prVt", {});
  out.insert(out.end(), png.begin() + afterHeader, png.end());
  return std::string(out.begin(), out.end());
}

TEST_F(SimCliTest, ChunksWithoutPixelsAreBounded) {
  WriteText(Path("few.png"), WithEmptyChunks(100));
  WriteText(Path("many.png"), WithEmptyChunks(200000));
  const SimRun few =
      RunSim({"--map", Path("few.png"), "--generations", "0", "--out", Path("o.bmp"), "--quiet"});
  ASSERT_EQ(few.exitCode, 0) << few.err;
  EXPECT_EQ(ReadMap(Path("o.bmp")), LivelyMap());
  const SimRun many = RunSim({"--map", Path("many.png"), "--generations", "0", "--quiet"});
  EXPECT_EQ(many.exitCode, 1);
  EXPECT_NE(many.err.find("many.png: PNG of more than 4096 chunks that carry no pixels"),
            std::string::npos)
      << many.err;
}

TEST_F(SimCliTest, PngRefusalsGiveLibpngsReason) {
  std::string png = WithEmptyChunks(0);
  png[8 + 8 + 13] ^= 0x55;  // IHDR's CRC
  WriteText(Path("crc.png"), png);
  const SimRun run = RunSim({"--map", Path("crc.png"), "--generations", "0", "--quiet"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("damaged or truncated PNG: IHDR: CRC error"), std::string::npos)
      << run.err;
}

// A summary of 3 GiB (sparse) is refused at its first bad line, not read whole.
TEST_F(SimCliTest, ASummaryIsRefusedAtItsFirstBadLine) {
  {
    const std::string start = simcli::SummaryCsvHeader() + "not a row\n";
    const int fd = ::open(Path("huge.csv").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
    ::close(fd);
  }
  const SimRun run = RunSim({"--tally", Path("huge.csv")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("huge.csv line 2: 1 columns, not 27"), std::string::npos) << run.err;
}

// A tournament's summary edited to count more pixels than its map has: the map names the limit.
TEST_F(SimCliTest, TallyChecksRowsAgainstTheMapAndKeepsColumnsApart) {
  WriteMap(Path("map.bmp"), LivelyMap());
  ASSERT_EQ(RunSim({"--map", Path("map.bmp"), "--seeds", "1", "--generations", "1", "--summary",
                    Path("s.csv"), "--quiet"})
                .exitCode,
            0);
  const std::vector<std::vector<std::string>> rows = ReadCsv(Path("s.csv"));
  ASSERT_EQ(rows.size(), 2u);
  // Faction 1 alone holds the most pixels any map has.
  std::string line = rows[1][0];
  for (std::size_t i = 1; i < rows[1].size(); ++i) {
    line += ',';
    if (i == 1) {
      line += "268435456";
    } else if (i <= kFactionCount) {
      line += '0';
    } else {
      line += i == 22 ? std::string(1, '1') : rows[1][i];  // the leader
    }
  }
  WriteText(Path("big.csv"), simcli::SummaryCsvHeader() + line + "\n");

  const SimRun withMap = RunSim({"--tally", Path("big.csv"), "--map", Path("map.bmp")});
  EXPECT_EQ(withMap.exitCode, 1);
  const std::int64_t swept = std::int64_t{LivelyMap().Width()} * (LivelyMap().Height() - 2);
  EXPECT_NE(withMap.err.find("big.csv line 2: the counts add up to 268435456 pixels, more than "
                             "the " +
                             std::to_string(swept) + " a census of this map can count"),
            std::string::npos)
      << withMap.err;

  const SimRun table = RunSim({"--tally", Path("big.csv")});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // Every figure in faction 1's line stands apart from its neighbours.
  const std::size_t start = table.out.find("\n 1 ");
  ASSERT_NE(start, std::string::npos) << table.out;
  const std::string_view rest = std::string_view(table.out).substr(start + 1);
  const std::string_view factionOne = rest.substr(0, rest.find('\n'));
  EXPECT_NE(factionOne.find(" 268435456.0 "), std::string_view::npos) << table.out;
}

// More worlds at once than the memory holds are refused before any starts, saying how many fit.
TEST_F(SimCliTest, ATournamentsWorldsMustFitInMemoryBeforeTheyStart) {
  Raster big(4096, 4096, kSea);
  big.SetPixel(5, 5, kFactions[0].colour);
  const std::vector<std::uint8_t> png = WritePng(big);
  WriteText(Path("big.png"), std::string(png.begin(), png.end()));
  const SimRun run = RunSim({"--map", Path("big.png"), "--seeds", "1-1024", "--jobs", "1024",
                             "--generations", "1", "--summary", Path("s.csv")});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("big.png: 1024 worlds at once need about "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("of memory available; give --jobs "), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("s.csv")));
}

}  // namespace
}  // namespace kestrava::simcli_test
