#pragma once

#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>

#include "CheckBox.h"
#include "Edit.h"
#include "Form.h"
#include "FormRgn.h"
#include "Legend.h"
#include "Random.h"
#include "Raster.h"
#include "ResData.h"
#include "Sweep.h"
#include "Timer.h"
#include "WindowFollower.h"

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
  int GenCount() const { return FGenCount; }
  const kestrava::Raster& Map() const { return FMap; }
  const kestrava::RandomSource& Generator() const { return FRandom; }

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

 private:
  void StepGeneration();
  kestrava::Switches ReadSwitches() const;
  void PaintMap();
  void ShowCensus();
  void ExitProgram();
  void StartMove(int x, int y);
  void RepaintMap();

  QPointer<TFormRgn> FormRgn1;
  QPointer<TTimer> Timer1;
  QPointer<TResData> ResData1;
  QPointer<TCheckBox> CheckBox21;
  // Index k - 1 for faction k, as named in the faction table.
  std::array<QPointer<TCheckBox>, kestrava::kFactionCount> FDoubleMoveBoxes;
  std::array<QPointer<TEdit>, kestrava::kFactionCount> FCensusBoxes;

  bool FActivated = false;
  bool FBusy = false;
  kestrava::Raster FMap;
  kestrava::Census FCensus{};
  int FGenCount = 0;
  kestrava::RandomSource FRandom;
  // Told of every change to FMap made outside a sweep.
  std::unique_ptr<kestrava::Sweeper> FSweeper = kestrava::MakeSweeper();
  kestrava::WindowFollower FFollower;
  // Repaints of the map come at most once a frame; generations in between only draw.
  QTimer FRepaintPause;
  bool FRepaintPending = false;
};
