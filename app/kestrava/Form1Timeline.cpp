// Going back through the world's history while stopped: the keys, the timeline and the
// progress of a long rebuild.
#include <QElapsedTimer>
#include <algorithm>

#include "CensusText.h"
#include "ErrorBox.h"
#include "FactionControls.h"
#include "Unit1.h"

namespace {
using kestrava::kFactionCount;

// A rebuild this short (about half a second) follows a drag of the timeline as it goes; a
// longer one waits for the button to come up.
constexpr std::int64_t kFollowedSteps = 1024;
// A rebuild runs this long before its progress box shows, and looks at the clock this often.
constexpr int kQuietMilliseconds = 400;
constexpr std::int64_t kStepsBetweenLooks = 64;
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
  // A story found false on the way is dropped with its history: no further steps then.
  const std::int64_t start = FHistory.Start();
  for (std::int64_t i = 0; i < generations && !FBusy && FHistory.Start() == start; ++i) StepOnce();
}

void TForm1::GoToGeneration(std::int64_t g) {
  if (Running() || FBusy || !FActivated) return;
  FEditor.ApplyPending(FWorld);
  g = std::clamp(g, FHistory.Start(), FHistory.End());
  if (g == FWorld.Generation()) return;
  if (RebuildTo(g)) ShowGeneration();
}

// Step by step, so that a long way (a story just opened, run again from its start) shows its
// progress and can be cancelled; the world then goes back to where it stood.
bool TForm1::RebuildTo(std::int64_t g) {
  const std::int64_t from = FWorld.Generation();
  FBusy = true;
  FHistory.SetOutFor(g);
  const std::int64_t setOut = FWorld.Generation();
  QElapsedTimer clock;
  clock.start();
  bool cancelled = false;
  struct Done {
    TForm1& form;
    ~Done() {
      form.FBusy = false;
      if (form.FRebuildProgress) form.FRebuildProgress->close();
    }
  } done{*this};
  const auto strayed = [this] { return FStoryMarks.StrayedAt() || FHistory.StrayedAt(); };
  while (FWorld.Generation() < g && !cancelled && !strayed()) {
    FHistory.Step();
    if ((FWorld.Generation() - setOut) % kStepsBetweenLooks != 0 ||
        clock.elapsed() < kQuietMilliseconds)
      continue;
    if (!FRebuildProgress) {
      FRebuildProgress =
          new QProgressDialog(tr("Rebuilding generation %1 from generation %2...")
                                  .arg(kestrava::CensusText(g), kestrava::CensusText(setOut)),
                              tr("Cancel"), 0, 1000, this);
      FRebuildProgress->setObjectName(QStringLiteral("rebuildProgress"));
      FRebuildProgress->setWindowModality(Qt::WindowModal);
      FRebuildProgress->setMinimumDuration(0);
      FRebuildProgress->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The box's own events (its cancel button) are served here.
    FRebuildProgress->setValue(
        static_cast<int>((FWorld.Generation() - setOut) * 1000 / (g - setOut)));
    cancelled = FRebuildProgress->wasCanceled();
  }
  if (FRebuildProgress) FRebuildProgress->close();
  if (!StoryHolds()) return false;
  if (cancelled) {
    FHistory.GoTo(from);
    PaintMap();
    UpdateStatusLine();
  }
  return !cancelled;
}

void TForm1::ShowGeneration() {
  ShowSwitches();
  // The census boxes show the generation shown: its own census, none at the start, nor at an
  // opened save's end until a rebuild has counted it.
  for (int i = 0; i < kFactionCount; ++i) {
    TEdit* box = FCensusBoxes[i];
    if (box == nullptr) continue;
    if (FWorld.Generation() == FHistory.Start() || !FHistory.CensusKnown()) {
      box->clear();
    } else {
      box->setText(kestrava::CensusText(FWorld.LatestCensus()[i]));
    }
  }
  PaintMap();
  UpdateStatusLine();
}

// While running the bar only shows where the run is.
void TForm1::CreateTimeline() {
  FTimeline = new kestrava::TimelineBar(this);
  FTimeline->raise();
  connect(FTimeline, &kestrava::TimelineBar::Asked, this, [this](std::int64_t g, bool released) {
    if (Running() || FBusy) return;
    if (!released && FHistory.StepsTo(g) > kFollowedSteps) return;
    kestrava::RunHandler([&] { GoToGeneration(g); });
  });
  UpdateStatusLine();
}

void TForm1::ShowSwitches() {
  const kestrava::Switches& switches = FWorld.CurrentSwitches();
  for (int i = 0; i < kFactionCount; ++i) {
    if (FDoubleMoveBoxes[i]) FDoubleMoveBoxes[i]->setChecked(switches.doubleMove[i]);
  }
  if (CheckBox21) CheckBox21->setChecked(switches.favour);
}
