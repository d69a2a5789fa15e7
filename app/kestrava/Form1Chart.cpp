// The census chart beside the window: G shows and hides it; a click on it goes to the
// generation under the click.
#include "CensusChart.h"
#include "ErrorBox.h"
#include "Unit1.h"

void TForm1::CreateChart() {
  FChart = std::make_unique<CensusChart>(this, FHistory, FWorld);
  connect(this, &TForm1::GenerationDone, FChart.get(), &CensusChart::Follow);
  connect(FChart.get(), &CensusChart::GenerationPicked, this, [this](std::int64_t g) {
    kestrava::RunHandler([this, g] {
      // A run is stopped first: going to a generation is done while stopped.
      if (Running()) Image3Click();
      GoToGeneration(g);
    });
  });
  const ActionRow rows[] = {
      {"actionChart", QT_TR_NOOP("Census chart"), {Qt::Key_G}, [this] { ToggleChart(); }}};
  AddActions(rows);
  QAction* action = Action(QStringLiteral("actionChart"));
  action->setCheckable(true);
  // The window's keys work in the chart's window too: G closes it, ← and → go along the story.
  FChart->addActions(actions());
  connect(FChart.get(), &CensusChart::VisibilityChanged, action, &QAction::setChecked);
}

void TForm1::ToggleChart() {
  if (FChart->isVisible()) {
    FChart->hide();
  } else {
    FChart->ShowBeside(frameGeometry());
  }
}
