// The story a save carries: taken when the save is opened, checked as its generations are
// rebuilt, dropped with the reason when it does not lead to the save's own world, and written
// into every save.
#include "Bmp.h"
#include "CensusText.h"
#include "EmbeddedMap.h"
#include "ErrorBox.h"
#include "Resources.h"
#include "Unit1.h"

namespace {

// The map this program was built with, which a story that began on it names by its fingerprint.
const kestrava::Raster& BuiltInMap() {
  static const kestrava::Raster map =
      kestrava::ReadBmp(kestrava::AsBytes(kestrava::EmbeddedMapBytes()), "the built-in map");
  return map;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TForm1::WatchStory() {
  FHistory.WatchSweeps([this](const kestrava::World& world) {
    // A generation past the history's end is new; one before it is rebuilt.
    FStoryMarks.Swept(world, world.Generation() <= FHistory.End());
  });
  // Stepping on with Space, → or a run goes along the story too.
  connect(this, &TForm1::GenerationDone, this, [this] { StoryHolds(); });
}

void TForm1::TakeStory(const QString& path, const kestrava::MapOrSave& opened) {
  FStoryMarks.Adopt({});
  FStorySource = path;
  const QString openWithout = tr("%1; its picture and state are open without it.");
  if (!opened.historyFault.empty()) {
    kestrava::ReportError(openWithout.arg(Text(opened.historyFault)));
    return;
  }
  if (!opened.history) return;
  const kestrava::SavedHistory& story = *opened.history;
  const kestrava::Raster* start = &story.startMap;
  if (story.builtInMap) {
    if (*story.builtInMap != kestrava::FingerprintOf(BuiltInMap())) {
      kestrava::ReportError(openWithout.arg(
          tr("%1: its story began on the built-in world map of another build").arg(path)));
      return;
    }
    start = &BuiltInMap();
  }
  try {
    FHistory.Adopt(*start, story.startState, story.changes);
  } catch (const std::invalid_argument& e) {
    kestrava::ReportError(
        openWithout.arg(tr("%1: its story cannot be told here: %2").arg(path, Text(e.what()))));
    return;
  }
  FStoryMarks.Adopt(story.marks);
  UpdateStatusLine();
}

void TForm1::RetellStory(const kestrava::SavedHistory& story) {
  // Written from this window's own history, so it holds; a start that no longer fits (none
  // does today) only leaves the history beginning here.
  try {
    FHistory.Adopt(story.startMap, story.startState, story.changes);
  } catch (const std::invalid_argument&) {
    return;
  }
  FStoryMarks.Adopt(story.marks);
  UpdateStatusLine();
}

// A story that proved false goes, and the world is the save's own picture and state again,
// with a history that begins there.
bool TForm1::StoryHolds() {
  const std::optional<std::int64_t> mark = FStoryMarks.StrayedAt();
  const std::optional<std::int64_t> end = FHistory.StrayedAt();
  if (!mark && !end) return true;
  const QString why =
      mark ? tr("%1: its story does not lead to the save's own world: at generation %2 the "
                "world differs from the save's record of it")
                 .arg(FStorySource, kestrava::CensusText(*mark))
           : tr("%1: its story does not lead to the save's own world: it ends at generation %2 "
                "on another picture or state")
                 .arg(FStorySource, kestrava::CensusText(*end));
  FStoryMarks.Adopt({});
  ReplaceWorld(FOriginMap, FOrigin);
  kestrava::ReportError(why + QStringLiteral("\n") +
                        tr("The story is dropped; the save's picture and state stay."));
  return false;
}

kestrava::SavedHistory TForm1::HistoryToSave() const {
  kestrava::SavedHistory saved;
  saved.startMap = FHistory.StartMap();
  saved.startState = FHistory.StartState();
  const std::int64_t shown = FWorld.Generation();
  for (const kestrava::RecordedChange& change : FHistory.Changes()) {
    if (change.generation <= shown) saved.changes.push_back(change);
  }
  // A box ticked since the last generation is in the save's state: the story says when.
  const kestrava::Switches boxes = ReadSwitches();
  if (boxes != FWorld.CurrentSwitches()) {
    saved.changes.push_back({shown, kestrava::WorldChange::Kind::Switches, boxes, {}});
  }
  saved.marks = FStoryMarks.Between(FHistory.Start(), std::min(shown, FHistory.End()));
  return saved;
}
