/*
 * Writes tournament worlds as CSV rows and reads them back, holding each file to the form the
 * writer gives it. Every row repeats the kind of its tournament (map fingerprint, generations and
 * switches), so a file describes itself, and the reader demands that its rows agree. Fields are
 * found by position: a change of columns has to be made in the header, in SummaryCsvLine and in
 * ReadSummaryCsv together. Leaders serves the writer, the reader's check and Tally::Add, so all
 * three treat ties alike.
 */
#include "TournamentSummary.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>

#include "Bmp.h"
#include "Files.h"
#include "Legend.h"
#include "VisibleText.h"

namespace kestrava::simcli {
namespace {

// Columns after the twenty counts.
constexpr const char* kTrailingColumns[] = {"final seed", "leader", "generations",
                                            "double",     "favour", "map"};
// Far longer than any row written (about 300 bytes); a longer line is not a summary's.
constexpr std::size_t kMaxSummaryLineBytes = 4096;
// The seed, twenty counts and six trailing columns make 27.
constexpr std::size_t kColumnCount = 1 + kFactionCount + std::size(kTrailingColumns);

// Separated by blanks because a comma would split the CSV field: 3 and 7 give "3 7". No numbers
// give an empty field.
std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string text;
  for (const int n : numbers) {
    if (!text.empty()) text += ' ';
    text += std::to_string(n);
  }
  return text;
}

// Splits at every comma and knows no quoting. The fields are views into line, which must outlive
// them; an empty line gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    // After the last comma, find returns npos and substr stops at the end of the line by itself.
    fields.push_back(line.substr(start, comma - start));
    if (comma == line.npos) return fields;
    start = comma + 1;
  }
}

// Turns fields into checked values and any defect into an IoError that names the path and, unless
// the line is set to 0, the line.
class SummaryReader {
 public:
  explicit SummaryReader(std::string path) : path_(std::move(path)) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw IoError(path_ + (line_ > 0 ? " line " + std::to_string(line_) : "") + ": " + what);
  }

  void SetLine(std::size_t line) { line_ = line; }

  std::uint64_t Number(std::string_view field, std::uint64_t max, std::string_view column) const {
    std::uint64_t value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // Only plain digits pass: "+5", " 5", "5x" and an empty field all fail, and a number too large
    // for 64 bits fails through ec.
    if (field.empty() || field.find_first_not_of("0123456789") != field.npos || ptr != end ||
        ec != std::errc() || value > max) {
      Fail(Quoted(field) + " in column \"" + std::string(column) +
           "\" is not a whole number from 0 to " + std::to_string(max));
    }
    return value;
  }

  Switches ParseSwitches(std::string_view doubled, std::string_view favour) const {
    Switches switches;
    std::size_t start = 0;
    while (start < doubled.size()) {
      // With no further blank, the end of the field ends the number, and start then moves past it
      // and ends the loop. Two blanks in a row leave an empty number, which Number refuses. "3 7"
      // sets entries 2 and 6; an empty field sets none.
      const std::size_t space = std::min(doubled.find(' ', start), doubled.size());
      const auto k = Number(doubled.substr(start, space - start), kFactionCount, "double");
      if (k < 1) Fail("faction 0 in column \"double\"");
      switches.doubleMove[k - 1] = true;
      start = space + 1;
    }
    if (favour != "on" && favour != "off")
      Fail("column \"favour\" says " + Quoted(favour) + ", not on or off");
    switches.favour = favour == "on";
    return switches;
  }

 private:
  std::string path_;
  std::size_t line_ = 0;
};

}  // namespace

std::string MapFingerprint(const Raster& map) {
  // 64-bit FNV-1a over the size and the pixels.
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&](std::uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  // The size is hashed too, or a 2 by 6 and a 3 by 4 map with the same bytes would match. Taking
  // it byte by byte, lowest first, makes the result independent of the machine's byte order.
  for (const int size : {map.Width(), map.Height()}) {
    for (int shift = 0; shift < 32; shift += 8) add(static_cast<std::uint8_t>(size >> shift));
  }
  for (const std::uint8_t byte : map.Bytes()) add(byte);
  // Sixteen digits and the terminating zero. Leading zeros are kept, as the reader accepts exactly
  // 16 digits.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::vector<int> Leaders(const Census& census) {
  std::int32_t most = 0;
  for (const std::int32_t count : census) most = std::max(most, count);
  std::vector<int> leaders;
  // With every count at 0, all factions would tie; such a world has no leader instead. Otherwise
  // counts of 5, 9, 9 and then zeros give factions 2 and 3.
  if (most == 0) return leaders;
  for (const Faction& f : kFactions) {
    if (census[f.number - 1] == most) leaders.push_back(f.number);
  }
  return leaders;
}

std::string SummaryCsvHeader() {
  std::string header = "seed";
  // Captions go out in the order of kFactions but SummaryCsvLine writes counts in census order, so
  // kFactions must be sorted by number for the two to line up.
  for (const Faction& f : kFactions) {
    header += ',';
    header += f.caption;
  }
  for (const char* column : kTrailingColumns) {
    header += ',';
    header += column;
  }
  return header + "\n";
}

std::string SummaryCsvLine(const WorldRow& row, const TournamentKind& kind) {
  std::string line = std::to_string(row.seed);
  for (const std::int32_t count : row.census) {
    line += ',';
    line += std::to_string(count);
  }
  std::vector<int> doubled;
  for (const Faction& f : kFactions) {
    if (kind.switches.doubleMove[f.number - 1]) doubled.push_back(f.number);
  }
  // In the order of kTrailingColumns, which the reader follows as well.
  for (const std::string& field : {std::to_string(row.finalSeed), JoinNumbers(Leaders(row.census)),
                                   std::to_string(kind.generations), JoinNumbers(doubled),
                                   std::string(kind.switches.favour ? "on" : "off"), kind.map}) {
    line += ',';
    line += field;
  }
  line += '\n';
  return line;
}

SummaryFile ReadSummaryCsv(const std::string& path, std::int64_t mostPixels) {
  LineReader lines(path, kMaxSummaryLineBytes);
  SummaryReader reader(path);
  const std::string header = SummaryCsvHeader();
  // The header without its newline, to compare with a line read.
  const std::string_view expected(header.data(), header.size() - 1);

  SummaryFile file;
  file.path = path;
  std::string text;
  while (lines.Next(text)) {
    const std::size_t number = lines.LineNumber();
    std::string_view line = text;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // saved on Windows
    reader.SetLine(number);
    if (number == 1) {
      if (line == expected) continue;
      reader.SetLine(0);
      if (line.rfind("generation,", 0) == 0)
        reader.Fail("a census CSV, not a tournament summary (written by --summary)");
      reader.Fail("not a tournament summary (written by --summary): its first line is not \"" +
                  std::string(expected) + "\"");
    }
    // Blank lines after the header are skipped; a blank first line has already failed as a wrong
    // header.
    if (line.empty()) continue;
    const auto fields = SplitFields(line);
    if (fields.size() != kColumnCount) {
      reader.Fail(std::to_string(fields.size()) + " columns, not " + std::to_string(kColumnCount));
    }
    WorldRow row;
    constexpr auto kMaxSeed = std::numeric_limits<std::uint32_t>::max();
    constexpr auto kMaxCount = std::numeric_limits<std::int32_t>::max();
    row.seed = static_cast<std::uint32_t>(reader.Number(fields[0], kMaxSeed, "seed"));
    // Field 0 is the seed, so faction 1's count is field 1 but census entry 0.
    for (const Faction& f : kFactions) {
      row.census[f.number - 1] =
          static_cast<std::int32_t>(reader.Number(fields[f.number], kMaxCount, f.caption));
    }
    std::size_t i = 1 + kFactionCount;
    row.finalSeed = static_cast<std::uint32_t>(reader.Number(fields[i++], kMaxSeed, "final seed"));
    // The leaders follow from the counts, so working them out again catches a row whose counts
    // were altered. i has moved on by the time of the message, hence i - 1.
    if (fields[i++] != JoinNumbers(Leaders(row.census)))
      reader.Fail("the leader " + Quoted(fields[i - 1]) + " does not match the counts");
    TournamentKind kind;
    kind.generations = static_cast<std::int64_t>(
        reader.Number(fields[i++], std::numeric_limits<std::int32_t>::max(), "generations"));
    kind.switches = reader.ParseSwitches(fields[i], fields[i + 1]);
    i += 2;
    kind.map = std::string(fields[i]);
    if (kind.map.size() != 16 || kind.map.find_first_not_of("0123456789abcdef") != kind.map.npos)
      reader.Fail("column \"map\" says " + Quoted(kind.map) + ", not a map's 16 hex digits");
    // The first row sets the file's kind. A file with only a header keeps none, and
    // RunTallyCommand passes over it.
    if (!file.kind) {
      file.kind = kind;
    } else if (kind != *file.kind) {
      reader.Fail("a world of another tournament than the rows above it");
    }
    // In 64 bits, since each count may be up to 2^31 - 1 and twenty of them would overflow 32.
    std::int64_t pixels = 0;
    for (const std::int32_t count : row.census) pixels += count;
    if (pixels > mostPixels)
      reader.Fail("the counts add up to " + std::to_string(pixels) + " pixels, more than the " +
                  std::to_string(mostPixels) + " a census of " +
                  (mostPixels == kMaxBmpPixels ? std::string("any map") : "this map") +
                  " can count");
    // Repeated seeds are not looked for here; RunTallyCommand finds them within and across files.
    file.rows.push_back(row);
  }
  // A file without any line never reached the header check in the loop.
  if (lines.Empty()) reader.Fail("empty, not a tournament summary (written by --summary)");
  return file;
}

}  // namespace kestrava::simcli
