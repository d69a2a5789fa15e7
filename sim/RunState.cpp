/*
 * Turns a RunState into text and back. Writing joins the fields in one fixed order; reading
 * settles the version on the first line, splits the rest into keys and values, then takes out each
 * known key, so that whatever is left over is an unknown line. The keys and values are views into
 * the caller's text, not copies. Faults in the text go through Damaged, apart from a newer
 * version, which is thrown with its own flag.
 */
#include "RunState.h"

#include <charconv>
#include <limits>
#include <map>
#include <vector>

#include "VisibleText.h"

namespace kestrava {
namespace {

constexpr std::string_view kMagic = "kestrava-run";
// Every line of the longest state this format writes, with room to spare.
constexpr std::size_t kMaxRunStateBytes = 1024;

[[noreturn]] void Damaged(const std::string& fault) {
  throw RunStateError("damaged run state: " + fault, false);
}

// Takes digits only, so a sign, a space or an empty text is refused; leading zeros pass, and 007
// reads as 7. A value beyond 64 bits shows in ec, and max then narrows the range to what the
// caller can hold.
std::uint64_t Number(std::string_view key, std::string_view text, std::uint64_t max) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.find_first_not_of("0123456789") != text.npos || ec != std::errc() ||
      ptr != end || value > max) {
    Damaged(std::string(key) + " " + Quoted(text) + " is not a number from 0 to " +
            std::to_string(max));
  }
  return value;
}

// The numbers count from 1 and the array from 0: 3,7 sets indexes 2 and 6. Order and repeats make
// no difference. An empty item, as after a trailing comma, reaches Number as empty text and is
// refused.
std::array<bool, kFactionCount> DoubleList(std::string_view text) {
  std::array<bool, kFactionCount> doubled{};
  if (text == "-") return doubled;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const auto number = Number("double", text.substr(start, comma - start), kFactionCount);
    if (number < 1) Damaged("double: faction 0 does not exist");
    doubled[number - 1] = true;
    if (comma == text.npos) break;
    start = comma + 1;
  }
  return doubled;
}

}  // namespace

std::string RunStateText(const RunState& state) {
  std::string doubled;
  for (int k = 0; k < kFactionCount; ++k) {
    if (!state.switches.doubleMove[k]) continue;
    if (!doubled.empty()) doubled += ',';
    doubled += std::to_string(k + 1);
  }
  return std::string(kMagic) + " " + std::to_string(kRunStateVersion) + "\n" + "generator " +
         std::to_string(state.generator) + "\n" + "generation " + std::to_string(state.generation) +
         "\n" + "census-phase " + std::to_string(state.censusPhase) + "\n" + "double " +
         (doubled.empty() ? "-" : doubled) + "\n" + "favour " +
         (state.switches.favour ? "1" : "0") + "\n";
}

RunState ParseRunState(std::string_view text) {
  // The version comes first: a newer format may hold lines of any shape after it.
  const std::string magic = std::string(kMagic) + " ";
  const std::size_t firstEnd = text.find('\n');
  // Tested before the version is read, since a CR at the end of the line would otherwise be
  // reported as a version that is not a number.
  if (firstEnd != text.npos && firstEnd > 0 && text[firstEnd - 1] == '\r')
    Damaged("its line ends are CR LF; a run state's lines end in LF alone");
  if (text.rfind(magic, 0) != 0 || firstEnd == text.npos)
    Damaged("it does not begin with " + std::string(kMagic));
  const auto version = Number("version", text.substr(magic.size(), firstEnd - magic.size()),
                              std::numeric_limits<std::uint32_t>::max());
  if (version > kRunStateVersion) {
    throw RunStateError("run state of format " + std::to_string(version) +
                            ", newer than this program reads (" + std::to_string(kRunStateVersion) +
                            ")",
                        true);
  }
  if (version < 1) Damaged("format 0 does not exist");
  // Comes after the version test, so that a longer text of a newer format is reported as newer,
  // not as damaged.
  if (text.size() > kMaxRunStateBytes)
    Damaged(std::to_string(text.size()) + " bytes, longer than a state of format " +
            std::to_string(kRunStateVersion) + " can be (" + std::to_string(kMaxRunStateBytes) +
            ")");
  text.remove_prefix(firstEnd + 1);

  std::vector<std::pair<std::string_view, std::string_view>> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == text.npos) Damaged("the last line is cut short");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // The first space splits the line; further spaces stay in the value, where Number refuses them
    // for a known key.
    const std::size_t space = line.find(' ');
    if (space == line.npos) Damaged("line " + Quoted(line) + " has no value");
    lines.emplace_back(line.substr(0, space), line.substr(space + 1));
  }

  std::map<std::string_view, std::string_view> values;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!values.emplace(lines[i].first, lines[i].second).second)
      Damaged(VisibleText(lines[i].first) + " is given twice");
  }
  // Erases what it returns, so values holds just the unknown keys once the fields are filled.
  auto take = [&](std::string_view key) {
    const auto found = values.find(key);
    if (found == values.end()) Damaged(std::string(key) + " is missing");
    const std::string_view value = found->second;
    values.erase(found);
    return value;
  };
  RunState state;
  state.generator = static_cast<std::uint32_t>(
      Number("generator", take("generator"), std::numeric_limits<std::uint32_t>::max()));
  // The limit is the largest int64_t, so the cast cannot turn a large number negative.
  state.generation = static_cast<std::int64_t>(
      Number("generation", take("generation"), std::numeric_limits<std::int64_t>::max()));
  state.censusPhase =
      static_cast<int>(Number("census-phase", take("census-phase"), kCensusPeriod - 1));
  state.switches.doubleMove = DoubleList(take("double"));
  state.switches.favour = Number("favour", take("favour"), 1) == 1;
  if (!values.empty()) Damaged("unknown line " + Quoted(values.begin()->first));
  return state;
}

}  // namespace kestrava
