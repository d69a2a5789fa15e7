// Going back through the world's history while stopped, and the story a save carries.
#include <algorithm>

#include "CensusText.h"
#include "FactionControls.h"
#include "Unit1.h"

namespace {
using kestrava::kFactionCount;
}  // namespace

void TForm1::CreateTimelineActions() {
  const ActionRow rows[] = {
      {"actionBack", QT_TR_NOOP("One generation back"), {Qt::Key_Left}, [this] { GoBack(1); }},
      {"actionForward",
       QT_TR_NOOP("One generation forward"),
       {Qt::Key_Right},
       [this] { GoForward(1); }},
      {"actionBack100",
       QT_TR_NOOP("100 generations back"),
       {Qt::SHIFT | Qt::Key_Left},
       [this] { GoBack(100); }},
      {"actionForward100",
       QT_TR_NOOP("100 generations forward"),
       {Qt::SHIFT | Qt::Key_Right},
       [this] { GoForward(100); }},
      {"actionFirstGeneration",
       QT_TR_NOOP("Back to the first generation"),
       {Qt::Key_Home},
       [this] { GoToGeneration(FHistory.Start()); }},
  };
  AddActions(rows);
}

void TForm1::GoBack(std::int64_t generations) {
  GoToGeneration(std::max(FHistory.Start(), FWorld.Generation() - generations));
}

// Along the recorded history where there is one, then new generations, as Space runs them.
void TForm1::GoForward(std::int64_t generations) {
  if (Running()) return;
  for (std::int64_t i = 0; i < generations && !FBusy; ++i) StepOnce();
}

void TForm1::GoToGeneration(std::int64_t g) {
  if (Running() || FBusy || !FActivated) return;
  FEditor.ApplyPending(FWorld);
  if (g == FWorld.Generation()) return;
  FHistory.GoTo(std::clamp(g, FHistory.Start(), FHistory.End()));
  ShowSwitches();
  // The census boxes show the generation shown: its own census, none at the start.
  for (int i = 0; i < kFactionCount; ++i) {
    TEdit* box = FCensusBoxes[i];
    if (box == nullptr) continue;
    if (FWorld.Generation() == FHistory.Start()) {
      box->clear();
    } else {
      box->setText(kestrava::CensusText(FWorld.LatestCensus()[i]));
    }
  }
  PaintMap();
  UpdateStatusLine();
}

void TForm1::ShowSwitches() {
  const kestrava::Switches& switches = FWorld.CurrentSwitches();
  for (int i = 0; i < kFactionCount; ++i) {
    if (FDoubleMoveBoxes[i]) FDoubleMoveBoxes[i]->setChecked(switches.doubleMove[i]);
  }
  if (CheckBox21) CheckBox21->setChecked(switches.favour);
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
  return saved;
}
