#pragma once

#include <QAction>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "Brush.h"
#include "CensusChart.h"
#include "CheckBox.h"
#include "Edit.h"
#include "Editor.h"
#include "Form.h"
#include "FormRgn.h"
#include "History.h"
#include "HistoryChunk.h"
#include "Legend.h"
#include "MapView.h"
#include "Random.h"
#include "Raster.h"
#include "RecordingExport.h"
#include "ResData.h"
#include "RunState.h"
#include "SaveFile.h"
#include "Speed.h"
#include "StoryMarks.h"
#include "TimelineBar.h"
#include "Timer.h"
#include "WindowFollower.h"
#include "WindowGeometry.h"
#include "World.h"

// The program's one window: the skin with the map painted on it, the faction panel with its
// double-move switches and census boxes, and the start, stop and exit pictures. Its controls
// come from the stored description; the handlers below are bound to them by name.
class TForm1 : public TForm {
  Q_OBJECT

 public:
  Q_INVOKABLE explicit TForm1(QWidget* parent = nullptr);

  // What the handlers keep, for tests and measurements.
  bool Busy() const { return FBusy; }
  bool Activated() const { return FActivated; }
  // Generations since the census was last shown.
  int GenCount() const { return FWorld.CensusPhase(); }
  const kestrava::Raster& Map() const { return FWorld.Map(); }
  const kestrava::RandomSource& Generator() const { return FWorld.Generator(); }
  std::int64_t Generation() const { return FWorld.Generation(); }
  const kestrava::World& GameWorld() const { return FWorld; }
  const kestrava::History& GameHistory() const { return FHistory; }
  bool FullSpeed() const { return FSpeed == kestrava::kFullSpeed; }
  kestrava::Speed CurrentSpeed() const { return FSpeed; }
  bool Running() const { return Timer1 && Timer1->Enabled(); }
  // The seed this world began with: the start-up's (from the clock or --seed), an opened
  // save's generator, or the generator's state when a plain map was opened.
  std::uint32_t StartingSeed() const { return FOrigin.generator; }
  // The status line's text as last shown.
  QString StatusText() const { return FStatusLine ? FStatusLine->text() : QString(); }

  // The world this window starts on, from the command line: `map` (the built-in one when
  // absent) with `state`; the first activation then runs its generation as always.
  void SetStartingWorld(std::optional<kestrava::Raster> map, const kestrava::RunState& state);

  // The story `opened` carries, when it is the save of the world now in place (an open's, or
  // --map's when no option changed its state); a fault in it is told, naming `path`.
  void TakeStory(const QString& path, const kestrava::MapOrSave& opened);
  // The story of a world that undo or redo brought back, which ends on that world.
  void RetellStory(const kestrava::SavedHistory& story);

  // The player's actions, as the keys and the context menu run them. Failures go to the
  // error box and leave the world as it was.
  void StartOrStop();
  void StepOnce();
  void Restart();
  void SaveTo(const QString& path);
  void OpenFile(const QString& path, bool pictureOnly = false);
  // A single local file dropped on the window opens as OpenFile does; false for anything else.
  bool OpenDropped(const QMimeData* mime);
  void CopyMap();
  // The story from its first generation to the one shown, as an animated GIF written beside
  // the run (Form1Export.cpp); failures go to the error box.
  void ExportRecording(const QString& path, const kestrava::RecordingChoice& choice);
  bool ExportingRecording() const { return FRecording.Running(); }
  void SetFullSpeed(bool on);
  void SetSpeed(kestrava::Speed speed);
  // One step through kSpeeds: +1 faster, -1 slower; the ends stay where they are.
  void StepSpeed(int step);
  // The brush's part of the status line; empty for none.
  void SetBrushText(const QString& text);
  void ShowAbout();
  void ShowContextMenu(const QPoint& global);
  // Painting and the map view: B, the brush menu, [ and ], Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y,
  // the wheel, Ctrl+0 and W run these.
  void SetPaintMode(bool on);
  void SelectBrush(int index);  // into kestrava::kBrushes
  void StepBrushSize(int step);
  void Undo();
  void Redo();
  void ZoomAt(QPoint inSkin, int steps);
  void ShowWholeMap();
  void MarkWanderer();
  bool PaintMode() const { return FPaintMode; }
  const kestrava::Brush& CurrentBrush() const { return kestrava::kBrushes[FBrush]; }
  int BrushSize() const { return FBrushSize; }
  const kestrava::MapView& View() const { return FView; }
  const kestrava::Editor& Edits() const { return FEditor; }
  bool MarkingWanderer() const { return FWandererMark.isActive(); }
  QAction* Action(const QString& objectName) const;
  CensusChart* Chart() const { return FChart.get(); }

  // Throws IoError naming `source` for a map larger than the skin's map area.
  static void CheckFitsWindow(const kestrava::Raster& map, const std::string& source);

 public slots:
  void FormCreate();
  void FormActivate();
  void FormDestroy();
  void Timer1Timer();
  void Image1Click();
  void Image2Click();
  void Image3Click();
  void FormRgn1MouseDown(Qt::MouseButton Button, Qt::MouseButtons Shift, int X, int Y);

 signals:
  // After every generation, the failed ones excepted.
  void GenerationDone();

 protected:
  void Loaded() override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void StepGeneration(bool draw = true);
  void RunTick(kestrava::Speed::Kind kind);
  void RunFullSpeedBatch();
  void ContinueFullSpeed();
  void RunPacedGenerations();
  void RestartPace();
  // The speed's and the run's marks in the menu, and the status line.
  void RunStateChanged();
  void UpdateStatusLine();
  void CreateStatusLine();
  kestrava::Switches ReadSwitches() const;
  kestrava::RunState CurrentState() const;
  // Every replacement of the raster (start, open, restart) goes through here.
  void ReplaceWorld(const kestrava::Raster& map, const kestrava::RunState& state);
  // One row of the window's actions: its object name, its label (translated), keys and what it
  // runs (failures go to the error box).
  struct ActionRow {
    const char* name;
    const char* label;
    QList<QKeySequence> keys;
    std::function<void()> run;
  };
  void AddActions(std::span<const ActionRow> rows);
  void CreateActions();
  static QString SpeedActionName(kestrava::Speed speed);
  // The favouritism caption squeezed, where it must be, to show whole in its box.
  void FitFavourCaption();
  void AskToSave();
  // The save of the world as it stands; throws when there is no map.
  std::vector<std::uint8_t> SaveNow() const;
  void WriteSave(const QString& path, const std::vector<std::uint8_t>& bytes);
  void AskToOpen(bool pictureOnly);
  void AskToExportRecording();
  QImage MapImage() const;  // a view of the world's map, valid until it changes
  void PaintMap();
  void ShowCensus();
  void ExitProgram();
  void StartMove(int x, int y);
  void RepaintMap();
  void CreatePaintActions();
  QMenu* BrushMenu();
  void ShowBrush();
  static QString BrushName(const kestrava::Brush& brush);
  // The world after an undo or redo: a replaced world needs its controls shown anew.
  void ShowEditedWorld(const kestrava::WorldSnapshot* replaced);
  void ShowReplacedWorld();
  void RedrawMapArea();
  // Back and forth along the history while stopped (Form1Timeline.cpp).
  void CreateTimelineActions();
  void GoBack(std::int64_t generations);
  void GoForward(std::int64_t generations);
  void GoToGeneration(std::int64_t g);
  void ShowSwitches();
  // The census chart beside the window (Form1Chart.cpp).
  void CreateChart();
  void ToggleChart();
  // The save's story: the history up to the world shown, and a switch ticked since.
  kestrava::SavedHistory HistoryToSave() const;
  // The timeline beside the map, and the way to a generation with progress (Form1Timeline.cpp);
  // false when the player cancelled or the story was dropped on the way.
  void CreateTimeline();
  bool RebuildTo(std::int64_t g);
  void ShowGeneration();
  // An opened save's story (Form1Story.cpp): taken after its picture and state are in place,
  // checked wherever generations are rebuilt, and dropped, with the reason, when it proves false.
  void WatchStory();
  bool StoryHolds();
  // Applies the stroke's covered pixels now, between generations, and shows them.
  void ApplyStroke();
  kestrava::WorldSnapshot Snapshot();
  // The map pixel under a point of the skin, and whether the map is shown there.
  kestrava::MapPoint MapPixelAt(QPoint inSkin) const;
  bool OnShownMap(QPoint inSkin) const;
  bool FilterMapMouse(QEvent* event);
  bool FilterCensusClick(QObject* watched, QEvent* event);

  QPointer<TFormRgn> FormRgn1;
  QPointer<TTimer> Timer1;
  QPointer<TResData> ResData1;
  QPointer<TCheckBox> CheckBox21;
  // Index k - 1 for faction k, as named in the faction table.
  std::array<QPointer<TCheckBox>, kestrava::kFactionCount> FDoubleMoveBoxes;
  std::array<QPointer<TEdit>, kestrava::kFactionCount> FCensusBoxes;

  bool FActivated = false;
  bool FBusy = false;
  // The game itself: map, generator, generation count, census phase and switches. Every
  // change to its map goes through it.
  kestrava::World FWorld;
  // Everything that made FWorld what it is, to go back through: it watches the world.
  kestrava::History FHistory{FWorld};
  // Where this world began, for restart; `FOriginRunsFirst` when that is the start-up, whose
  // first-activation generation runs again.
  kestrava::Raster FOriginMap;
  kestrava::RunState FOrigin;
  bool FOriginRunsFirst = true;
  kestrava::Speed FSpeed = kestrava::kTimerSpeed;
  // At a paced speed: the clock since the run (or the speed) began, and how many generations
  // have run since then.
  QElapsedTimer FPaceClock;
  std::int64_t FPaceDone = 0;
  QPointer<QLabel> FStatusLine;
  QString FBrushText;
  std::optional<QPoint> FRightPress;  // where a right press began, in global coordinates
  QImage FBareSkinUnderMap;           // the skin where the map goes, before any map was drawn
  QPointer<QMenu> FMenu;
  kestrava::WindowFollower FFollower;
  // Painting: the mode, the brush (an index into kestrava::kBrushes), its size, the stroke
  // queue with the undo list, and the view of the map that zoom and pan change.
  bool FPaintMode = false;
  int FBrush = 0;
  int FBrushSize = kestrava::kBrushSizes.front();
  kestrava::Editor FEditor;
  kestrava::MapView FView{kestrava::kMapArea.width(), kestrava::kMapArea.height(),
                          kestrava::kMapArea.width(), kestrava::kMapArea.height()};
  std::optional<QPoint> FPanFrom;  // where a middle drag last was, in the skin's coordinates
  QTimer FWandererMark;            // while active, rings mark every white pixel
  QCursor FBrushCursor;
  // The origin fields above as the undo list shares them; made again after they change.
  std::shared_ptr<const kestrava::WorldOrigin> FOriginShared;
  int FWheelAngle = 0;  // the wheel's turn not yet a whole notch
  // Repaints of the map come at most once a frame; generations in between only draw.
  QTimer FRepaintPause;
  bool FRepaintPending = false;
  // The story being written as a GIF, if one is.
  kestrava::RecordingExport FRecording{this};
  // The story's marks, the file it came from, and while a long rebuild runs, its progress box.
  kestrava::StoryMarks FStoryMarks;
  QString FStorySource;
  QPointer<kestrava::TimelineBar> FTimeline;
  QPointer<QProgressDialog> FRebuildProgress;
  // Last, so that it goes before the world and history it reads.
  std::unique_ptr<CensusChart> FChart;
};
