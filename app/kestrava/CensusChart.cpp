#include "CensusChart.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "ChartStyle.h"
#include "JapaneseFont.h"

namespace {

// A screen refreshes about 60 times a second; the chart is looked at that often while shown.
constexpr int kFrameMilliseconds = 16;
// A run goes on while the chart is drawn: its drawing takes no more than a tenth of the time.
constexpr qint64 kTimeBetweenPerDrawing = 10;
constexpr int kLegendWidth = 250;
// Between the main window and the chart.
constexpr int kGap = 8;
// A click this far outside the lines' area still picks the generation nearest to it.
constexpr double kClickSlack = 8;

}  // namespace

CensusChart::CensusChart(QWidget* mainWindow, const kestrava::History& history,
                         const kestrava::World& world)
    : QWidget(mainWindow, Qt::Window),
      FHistory(history),
      FWorld(world),
      FFamily(kestrava::JapaneseFamily()) {
  setObjectName(QStringLiteral("censusChart"));
  // The window system adds the program's name (applicationDisplayName) to the caption.
  setWindowTitle(tr("Census chart"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(640, 400);
  resize(960, 560);
  FFrame.setInterval(kFrameMilliseconds);
  connect(&FFrame, &QTimer::timeout, this, &CensusChart::Frame);
  // It closes with the main window.
  if (mainWindow != nullptr) mainWindow->installEventFilter(this);
}

void CensusChart::ShowBeside(const QRect& mainFrame) {
  if (!FPlaced) {
    // To the right where it fits on the screen, else to the left where it fits there, else
    // over the right of the window (its census boxes), within the screen.
    const QScreen* screen = QGuiApplication::screenAt(mainFrame.center());
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect();
    QPoint at = mainFrame.topRight() + QPoint(kGap, 0);
    if (free.isValid()) {
      const int left = mainFrame.left() - kGap - width();
      if (at.x() + width() > free.right() && left >= free.left()) at.setX(left);
      at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - width())));
      at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() - height())));
    }
    move(at);
    FPlaced = true;
  }
  show();
  raise();
}

void CensusChart::Follow() { FStory.Follow(FHistory, FWorld); }

CensusChart::Shown CensusChart::Now() const {
  return {FStory.Start(), FStory.End(), FWorld.Generation(), FHistory.Cuts()};
}

void CensusChart::Frame() {
  Follow();
  if (Now() == FDrawn || (FSinceDrawn.isValid() && FSinceDrawn.elapsed() < FPause)) return;
  // Drawn now, so that the time taken is the whole drawing's, the picture's way to the
  // screen included.
  FSinceDrawn.start();
  repaint();
  FPause = std::max<qint64>(kFrameMilliseconds, kTimeBetweenPerDrawing * FSinceDrawn.elapsed());
}

void CensusChart::showEvent(QShowEvent* event) {
  FFrame.start();
  emit VisibilityChanged(true);
  QWidget::showEvent(event);
}

void CensusChart::hideEvent(QHideEvent* event) {
  FFrame.stop();
  emit VisibilityChanged(false);
  QWidget::hideEvent(event);
}

bool CensusChart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
    hide();
  return QWidget::eventFilter(watched, event);
}

kestrava::CensusChartAxes CensusChart::Axes() const {
  kestrava::CensusChartLayout layout;
  layout.legendRight = width() - 16;
  layout.legendLeft = layout.legendRight - kLegendWidth;
  layout.left = 96;
  layout.right = layout.legendLeft - 36;
  layout.top = 44;
  layout.bottom = height() - 70;
  layout.legendRow = (layout.bottom - layout.top) / kestrava::kFactionCount;
  layout.pixelsLabelX = 24;
  layout.tickPixels = 12;
  layout.labelPixels = 14;
  layout.legendPixels = std::clamp(static_cast<int>(layout.legendRow * 0.6), 9, 16);
  layout.legendHeadingPixels = 12;
  return {layout, FStory.End() - FStory.Start(), FStory.Series().Peak()};
}

void CensusChart::paintEvent(QPaintEvent*) {
  Follow();
  FDrawn = Now();
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  kestrava::SmoothPainting(painter);
  const kestrava::CensusChartAxes axes = Axes();
  kestrava::CensusChartView view;
  view.generations = axes.generations;
  view.labelOffset = FStory.Start();
  const std::int64_t shown = FWorld.Generation() - FStory.Start();
  // The census of the world shown, as its boxes show it; none at the story's start.
  if (shown > 0) view.legendCounts = &FWorld.LatestCensus();
  if (shown < axes.generations) view.fadedAfter = shown;
  view.everyFrame = true;
  const kestrava::CensusChartTexts texts{tr("generation"), tr("pixels (census)"),
                                         tr("count in the generation shown"),
                                         tr("no generations yet")};
  kestrava::DrawCensusChart(painter, FStory.Series(), axes, view, texts, FFamily);
}

void CensusChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  Follow();
  const kestrava::CensusChartAxes axes = Axes();
  const QPointF at = event->position();
  const kestrava::CensusChartLayout& l = axes.layout;
  if (axes.generations < 1 || at.x() < l.left - kClickSlack || at.x() > l.right + kClickSlack ||
      at.y() < l.top - kClickSlack || at.y() > l.bottom + kClickSlack)
    return;
  emit GenerationPicked(FStory.Start() + axes.GenerationAt(at.x()));
}
