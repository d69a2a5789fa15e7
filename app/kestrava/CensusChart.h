#pragma once

#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "CensusChartDrawing.h"
#include "CensusStory.h"
#include "History.h"
#include "World.h"

// A window beside the main one with every faction's census over the world's story, drawn as
// --plot draws it. After going back, the part after the generation shown is faded; a click on
// the chart asks for the generation under it. It keeps the story whether shown or not, and is
// drawn at most once a frame, and while a run goes on, for no more than a tenth of the time.
class CensusChart : public QWidget {
  Q_OBJECT

 public:
  // `history` and `world` are the main window's and outlive this one.
  CensusChart(QWidget* mainWindow, const kestrava::History& history, const kestrava::World& world);

  // Shown to the right of `mainFrame` the first time, where the player left it after that.
  void ShowBeside(const QRect& mainFrame);
  // After every generation: the story takes it in (cheaply); the window is drawn later.
  void Follow();

  const kestrava::CensusStory& Story() const { return FStory; }
  // The chart's axes at its present size, where the tests and a click find generations.
  kestrava::CensusChartAxes Axes() const;

 signals:
  // The generation under a click on the chart.
  void GenerationPicked(std::int64_t generation);
  void VisibilityChanged(bool visible);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the picture shows; a frame redraws only when it differs from the last one drawn.
  struct Shown {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t generation = 0;
    std::uint64_t cuts = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  Shown Now() const;
  void Frame();

  const kestrava::History& FHistory;
  const kestrava::World& FWorld;
  kestrava::CensusStory FStory;
  QString FFamily;  // the Japanese face the chart writes in
  QTimer FFrame;
  Shown FDrawn;
  // Since the last drawing, and how long to wait after it before the next.
  QElapsedTimer FSinceDrawn;
  qint64 FPause = 0;
  bool FPlaced = false;
};
