// The story written as an animated GIF, from the first generation to the one shown.
#include <QFileDialog>
#include <stdexcept>

#include "ErrorBox.h"
#include "RecordingChoice.h"
#include "Unit1.h"

void TForm1::ExportRecording(const QString& path, const kestrava::RecordingChoice& choice) {
  kestrava::RunHandler([&] {
    if (FWorld.Map().Empty())
      throw std::runtime_error(tr("there is no map to export").toStdString());
    FRecording.Start(path.toStdString(), HistoryToSave(), FWorld.Map(), CurrentState(), choice);
  });
}

// The story of the moment the player asked, as a save made then would tell it: a run goes on
// behind the dialogs.
void TForm1::AskToExportRecording() {
  if (FWorld.Map().Empty()) throw std::runtime_error(tr("there is no map to export").toStdString());
  kestrava::SavedHistory story = HistoryToSave();
  kestrava::Raster shown = FWorld.Map();
  const kestrava::RunState state = CurrentState();
  const std::optional<kestrava::RecordingChoice> choice =
      kestrava::AskRecordingChoice(this, FRecording.LastChoice(), story.startState.generation,
                                   state.generation, shown.Width(), shown.Height());
  if (!choice) return;
  QString path =
      QFileDialog::getSaveFileName(this, tr("Export a recording"), QString(), tr("GIF (*.gif)"),
                                   nullptr, QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive)) path += QStringLiteral(".gif");
  FRecording.Start(path.toStdString(), std::move(story), std::move(shown), state, *choice);
}
