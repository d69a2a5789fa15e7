/*
 * Loads a save's history, feeds its recorded changes to a world that the caller steps, and
 * compares the result with the save. The caller starts a world from StartMap and StartState, calls
 * After before the first step and after each one, and calls Judge at the end. After keeps its
 * place in the marks and changes with two cursors that only move forward, so one Replay serves one
 * play.
 */
#include "Replay.h"

#include <algorithm>

#include "Files.h"
#include "Legend.h"
#include "SaveFile.h"

namespace kestrava {
namespace {

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// "picture (N pixels differ, the first at (x, y))", or empty when the pictures are the same.
std::string PictureDifference(const Raster& replayed, const Raster& saved) {
  if (replayed == saved) return {};
  // Rows are scanned from the top and each from the left, so the first difference is the topmost
  // one, and the leftmost in its row.
  std::int64_t count = 0;
  std::optional<std::pair<int, int>> first;
  for (int y = 0; y < saved.Height(); ++y) {
    for (int x = 0; x < saved.Width(); ++x) {
      if (replayed.Pixel(x, y) == saved.Pixel(x, y)) continue;
      ++count;
      if (!first) first = {x, y};
    }
  }
  return "picture (" + std::to_string(count) + (count == 1 ? " pixel differs" : " pixels differ") +
         ", the first at (" + std::to_string(first->first) + ", " + std::to_string(first->second) +
         "))";
}

std::string StateDifference(const RunState& replayed, const RunState& saved) {
  if (replayed == saved) return {};
  std::string text;
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (replayed.generator != saved.generator)
    add("generator " + std::to_string(replayed.generator) + ", the save's " +
        std::to_string(saved.generator));
  if (replayed.censusPhase != saved.censusPhase)
    add("census phase " + std::to_string(replayed.censusPhase) + ", the save's " +
        std::to_string(saved.censusPhase));
  if (replayed.switches != saved.switches) add("other switches");
  return "state (" + text + ")";
}

}  // namespace

Replay::Replay(const std::string& path, const Raster& builtInMap) : path_(path) {
  MapOrSave save = LoadMapOrSave(path);
  if (!save.state) throw IoError(path + ": a picture without a run state is no save to replay");
  // Checked before the missing history, because a faulty one is absent as well and would otherwise
  // be reported as never written.
  if (!save.historyFault.empty())
    throw IoError(save.historyFault +
                  "; its picture and state open without it, but the game cannot be replayed");
  if (!save.history)
    throw IoError(path +
                  ": the save carries no history (an earlier build wrote it), so its game "
                  "cannot be replayed");
  history_ = std::move(*save.history);
  end_ = std::move(save.map);
  endState_ = *save.state;
  // For a game begun on the built-in map the history gives a fingerprint, so the raster itself
  // comes from this program, once the two fingerprints agree. Otherwise the history brings its own
  // raster.
  if (history_.builtInMap) {
    const RasterFingerprint own = FingerprintOf(builtInMap);
    if (*history_.builtInMap != own)
      throw IoError(path + ": its game began on the built-in world map of another build (CRC " +
                    Hex(history_.builtInMap->crc) + ", this program's is " + Hex(own.crc) +
                    "), so it cannot be replayed here");
    start_ = builtInMap;
  } else {
    start_ = std::move(history_.startMap);
  }
}

// start_ is taken out of history_, not out of the parameter, which is already moved from; this
// relies on history_ being declared before start_.
Replay::Replay(std::string path, SavedHistory history, Raster end, const RunState& endState)
    : path_(std::move(path)),
      history_(std::move(history)),
      start_(std::move(history_.startMap)),
      end_(std::move(end)),
      endState_(endState) {}

std::vector<Rgb> Replay::ColoursBeyondTheStart() const {
  std::vector<Rgb> colours;
  // One change that turns the favour on is enough, even if a later one turns it off. Colours may
  // repeat in the list.
  bool favour = StartState().switches.favour;
  for (const RecordedChange& change : history_.changes) {
    favour |= change.kind == WorldChange::Kind::Switches && change.switches.favour;
    for (const PixelWrite& p : change.pixels) colours.push_back(p.colour);
  }
  if (favour) colours.push_back(kCapital.colour);
  return colours;
}

void Replay::After(World& world) {
  const std::int64_t g = world.Generation();
  const auto& marks = history_.marks;
  // Marks are checked before the changes of the same generation are applied, so a mark is compared
  // with the world as it was before them. Marks the world has already passed are skipped
  // unchecked, and after the first bad one the rest are only stepped over.
  while (nextMark_ < marks.size() && marks[nextMark_].generation <= g) {
    const HistoryMark& mark = marks[nextMark_++];
    if (mark.generation != g || firstBadMark_) continue;
    if (MarkOf(world) == mark) {
      lastGoodMark_ = g;
    } else {
      firstBadMark_ = g;
    }
  }
  const auto& changes = history_.changes;
  for (; nextChange_ < changes.size() && changes[nextChange_].generation <= g; ++nextChange_) {
    const RecordedChange& change = changes[nextChange_];
    if (change.kind == WorldChange::Kind::Switches) {
      world.SetSwitches(change.switches);
    } else {
      world.Paint(change.pixels);
    }
  }
}

Replay::Verdict Replay::Judge(const World& world) const {
  const std::string picture = PictureDifference(world.Map(), end_);
  const std::string state = StateDifference(world.State(), endState_);
  const std::int64_t start = StartState().generation;
  const std::int64_t end = endState_.generation;
  // A bad mark fails the replay even when the end agrees.
  if (picture.empty() && state.empty() && !firstBadMark_)
    return {true, path_ + ": the replay of generations " + std::to_string(start) + " to " +
                      std::to_string(end) + " ends on the save's own picture and state"};

  std::string text = path_ + ": the replay ends at generation " + std::to_string(end);
  if (picture.empty() && state.empty()) {
    text += " on the save's own picture and state";
  } else {
    text +=
        " with a different " + picture + (picture.empty() || state.empty() ? "" : " and ") + state;
  }
  if (firstBadMark_) {
    // With good marks at 100 and 200 and a bad one at 300, the text says it strays after
    // generation 200 and by generation 300; with no good mark the start stands in.
    text += "; it strays after generation " + std::to_string(lastGoodMark_.value_or(start)) +
            " and by generation " + std::to_string(*firstBadMark_) +
            ", where the world differs from the save's record of it";
  } else if (lastGoodMark_) {
    text += "; it still matched the save's record of the world at generation " +
            std::to_string(*lastGoodMark_) + ", the last one";
  }
  return {false, text};
}

}  // namespace kestrava
