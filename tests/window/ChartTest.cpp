// The census chart beside the window, as the player sees it: its series is the simulator's
// census, its lines lie in their colours where the figures put them (faded after going back),
// a click on it goes to that generation, and a change back in time drops the rest from it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "Bmp.h"
#include "CensusChart.h"
#include "CensusChartDrawing.h"
#include "CensusSeries.h"
#include "ErrorBox.h"
#include "FactionControls.h"
#include "Form1Factory.h"
#include "FormFixture.h"
#include "JapaneseFont.h"
#include "Legend.h"

namespace kestrava::window_test {
namespace {

// The factions the fixture map holds, and faction 2, whose line lies on top of every line
// at zero.
constexpr int kShownFactions[] = {1, 2, 5, 14, 19};

bool Near(QRgb pixel, const QColor& c, int tolerance = 24) {
  return std::abs(qRed(pixel) - c.red()) <= tolerance &&
         std::abs(qGreen(pixel) - c.green()) <= tolerance &&
         std::abs(qBlue(pixel) - c.blue()) <= tolerance;
}

QColor Full(int faction) {
  const Rgb c = kFactions[faction - 1].colour;
  return QColor(c.r, c.g, c.b);
}

// A faded line over the white chart: a quarter of its colour.
QColor Faded(int faction) {
  const QColor c = Full(faction);
  const auto fade = [](int v) { return (3 * 255 + v + 2) / 4; };
  return QColor(fade(c.red()), fade(c.green()), fade(c.blue()));
}

// Whether the picture has colour `c` within a few pixels of `at`.
bool ColourAround(const QImage& picture, QPointF at, const QColor& c) {
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint p(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy);
      if (picture.rect().contains(p) && Near(picture.pixel(p), c)) return true;
    }
  }
  return false;
}

// Pixels of the lines' area in faction `k`'s faded colour, away from its full colour (a full
// line's smoothed edge passes through the faded colour too).
int FadedPixels(const QImage& picture, const CensusChartLayout& l, int k) {
  int faded = 0;
  for (int y = static_cast<int>(l.top); y < static_cast<int>(l.bottom) - 3; ++y) {
    for (int x = static_cast<int>(l.left); x <= static_cast<int>(l.right); ++x) {
      if (!Near(picture.pixel(x, y), Faded(k), 12)) continue;
      bool besideFull = false;
      for (int dy = -3; dy <= 3 && !besideFull; ++dy) {
        for (int dx = -3; dx <= 3 && !besideFull; ++dx)
          besideFull = Near(picture.pixel(x + dx, y + dy), Full(k), 60);
      }
      faded += !besideFull;
    }
  }
  return faded;
}

class ChartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterFixtureDescription("TForm1", BytesOf(WriteBmp(FixtureMap())));
  }
  void SetUp() override {
    previous_ = SetErrorReporter([this](const QString& m) { errors_ << m; });
    ASSERT_TRUE(dir_.isValid());
    QFile map(Path("map.bmp"));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write(BytesOf(WriteBmp(FixtureMap())));
  }
  void TearDown() override {
    SetErrorReporter(previous_);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  }

  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  // As `kestrava --map map.bmp --seed 4242 --double 1,14` starts, the chart shown with G.
  std::unique_ptr<TForm1> StartedForm() {
    auto form = CreateForm1();
    RunState start;
    start.generator = 4242;
    start.switches.doubleMove[0] = start.switches.doubleMove[13] = true;
    form->SetStartingWorld(FixtureMap(), start);
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Press(*form, Qt::Key_G);
    EXPECT_TRUE(form->Chart()->isVisible());
    return form;
  }

  static void Press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr && focus->window() == &window ? focus : &window, Qt::Key(key),
                    modifiers);
  }

  // Steps to generation `g`, keeping every world on the way.
  void StepTo(TForm1& form, std::int64_t g) {
    while (form.Generation() < g) {
      form.StepOnce();
      seen_[form.Generation()] = form.Map();
    }
  }

  static QImage Grab(CensusChart& chart) {
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // Where faction `k`'s line passes generation `g`, unless a line drawn over it lies too near.
  static std::optional<QPointF> Uncovered(const CensusChart& chart, std::int64_t g, int k) {
    const CensusChartAxes axes = chart.Axes();
    const Census census = chart.Story().At(g);
    const double y = axes.Y(census[k - 1]);
    for (int j = 1; j < k; ++j) {
      if (std::abs(axes.Y(census[j - 1]) - y) < 5) return std::nullopt;
    }
    return QPointF(axes.X(static_cast<double>(g - chart.Story().Start())), y);
  }

  // kestrava-sim's --census for the same map, seed and switches.
  std::vector<Census> SimCensus(std::int64_t generations) {
    QProcess sim;
    sim.start(QStringLiteral(KESTRAVA_SIM_EXE),
              {"--map", Path("map.bmp"), "--seed", "4242", "--double", "1,14", "--generations",
               QString::number(generations), "--census", Path("census.csv"), "--quiet"});
    EXPECT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    QFile csv(Path("census.csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
    std::vector<Census> census;
    csv.readLine();  // the captions
    while (!csv.atEnd()) {
      const QList<QByteArray> fields = csv.readLine().trimmed().split(',');
      EXPECT_EQ(fields.size(), kFactionCount + 1);
      EXPECT_EQ(fields.front().toLongLong(), static_cast<qlonglong>(census.size()) + 1);
      Census row{};
      for (int k = 0; k < kFactionCount && k + 1 < fields.size(); ++k)
        row[k] = fields[k + 1].toInt();
      census.push_back(row);
    }
    return census;
  }

  QTemporaryDir dir_;
  QStringList errors_;
  ErrorReporter previous_;
  std::map<std::int64_t, Raster> seen_;
};

// Longer than the chart has columns, so the series folds as --plot's does.
TEST_F(ChartTest, TheSeriesIsTheSimulatorsCensus) {
  constexpr std::int64_t kGenerations = 1500;
  auto form = StartedForm();
  StepTo(*form, kGenerations);
  const CensusStory& story = form->Chart()->Story();
  const std::vector<Census> sim = SimCensus(kGenerations);
  ASSERT_EQ(sim.size(), static_cast<std::size_t>(kGenerations));
  ASSERT_EQ(story.Start(), 0);
  ASSERT_EQ(story.End(), kGenerations);
  CensusSeries plotted(kGenerations, kPlotColumns);
  for (std::int64_t g = 1; g <= kGenerations; ++g) {
    ASSERT_EQ(story.At(g), sim[g - 1]) << "generation " << g;
    plotted.Add(g, sim[g - 1]);
  }
  EXPECT_EQ(story.Series().Columns(), plotted.Columns());
}

TEST_F(ChartTest, LinesInTheirColoursWhereTheFiguresPutThemFadedAfterGoingBack) {
  auto form = StartedForm();
  CensusChart& chart = *form->Chart();
  StepTo(*form, 80);
  QImage shown = Grab(chart);
  int checked = 0;
  for (const std::int64_t g : {2, 20, 41, 60, 80}) {
    for (const int k : kShownFactions) {
      const std::optional<QPointF> at = Uncovered(chart, g, k);
      if (!at) continue;
      ++checked;
      EXPECT_TRUE(ColourAround(shown, *at, Full(k))) << "faction " << k << ", generation " << g;
    }
  }
  EXPECT_GE(checked, 10);

  for (int i = 0; i < 30; ++i) Press(*form, Qt::Key_Left);
  ASSERT_EQ(form->Generation(), 50);
  shown = Grab(chart);
  const CensusChartAxes axes = chart.Axes();
  const CensusChartLayout& l = axes.layout;
  // Up to the generation shown the lines keep their colours; after it they are faded...
  for (const int k : kShownFactions) {
    if (const auto at = Uncovered(chart, 30, k)) {
      EXPECT_TRUE(ColourAround(shown, *at, Full(k))) << "faction " << k;
    }
    // (A faded line at zero lies over the axis's ink.)
    if (const auto at = Uncovered(chart, 70, k); at && chart.Story().At(70)[k - 1] > 0) {
      EXPECT_TRUE(ColourAround(shown, *at, Faded(k))) << "faction " << k;
    }
  }
  // ...and nothing after it is drawn in a full colour.
  int full = 0;
  for (int y = static_cast<int>(l.top); y < static_cast<int>(l.bottom) - 3; ++y) {
    for (int x = static_cast<int>(axes.X(50)) + 4; x <= static_cast<int>(l.right) + 2; ++x) {
      for (const int k : kShownFactions) full += Near(shown.pixel(x, y), Full(k));
    }
  }
  EXPECT_EQ(full, 0);
}

TEST_F(ChartTest, AClickGoesToThatGenerationStoppingARunFirst) {
  auto form = StartedForm();
  CensusChart& chart = *form->Chart();
  StepTo(*form, 60);
  const auto placeOf = [&](std::int64_t g) {
    const CensusChartAxes axes = chart.Axes();
    return QPoint(static_cast<int>(std::lround(axes.X(static_cast<double>(g)))),
                  static_cast<int>((axes.layout.top + axes.layout.bottom) / 2));
  };
  QTest::mouseClick(&chart, Qt::LeftButton, {}, placeOf(25));
  EXPECT_EQ(form->Generation(), 25);
  EXPECT_TRUE(form->Map() == seen_.at(25));
  EXPECT_EQ(chart.Story().End(), 60);

  QTest::mouseClick(&chart, Qt::LeftButton, {}, placeOf(59));
  EXPECT_EQ(form->Generation(), 59);
  EXPECT_TRUE(form->Map() == seen_.at(59));

  // Beside the lines' area a click does nothing.
  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(chart.width() - 20, 10));
  EXPECT_EQ(form->Generation(), 59);

  Press(*form, Qt::Key_Return);
  ASSERT_TRUE(form->Running());
  QTest::qWait(20);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, placeOf(10));
  EXPECT_FALSE(form->Running());
  EXPECT_EQ(form->Generation(), 10);
  EXPECT_TRUE(form->Map() == seen_.at(10));
}

TEST_F(ChartTest, AChangeAfterGoingBackDropsTheLaterPartAndARestartBeginsAgain) {
  auto form = StartedForm();
  CensusChart& chart = *form->Chart();
  StepTo(*form, 60);
  std::vector<Census> before;
  for (std::int64_t g = 1; g <= 60; ++g) before.push_back(chart.Story().At(g));
  for (int i = 0; i < 20; ++i) Press(*form, Qt::Key_Left);
  ASSERT_EQ(form->Generation(), 40);
  const auto fadedPixels = [&] { return FadedPixels(Grab(chart), chart.Axes().layout, 1); };
  EXPECT_GT(fadedPixels(), 0);
  EXPECT_EQ(chart.Story().End(), 60);

  Control<QCheckBox>(*form, kFactionControls[2].checkBox.data())->setChecked(true);
  Press(*form, Qt::Key_Space);
  ASSERT_EQ(form->GameHistory().End(), 41);
  EXPECT_EQ(chart.Story().End(), 41);
  for (std::int64_t g = 1; g <= 40; ++g) EXPECT_EQ(chart.Story().At(g), before[g - 1]) << g;
  EXPECT_EQ(chart.Story().At(41), form->GameWorld().LatestCensus());
  EXPECT_EQ(chart.Axes().generations, 41);
  EXPECT_EQ(fadedPixels(), 0);

  Press(*form, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(chart.Story().Start(), 0);
  EXPECT_EQ(chart.Story().End(), 1);

  // An opened save's story was never run here: its chart begins at the save's generation,
  // and going back before it shows that chart faded.
  StepTo(*form, 30);
  form->SaveTo(Path("saved.png"));
  StepTo(*form, 45);
  form->OpenFile(Path("saved.png"));
  ASSERT_EQ(form->Generation(), 30);
  Press(*form, Qt::Key_Space);
  EXPECT_EQ(chart.Story().Start(), 30);
  EXPECT_EQ(chart.Story().End(), 31);
  Press(*form, Qt::Key_Space);
  for (int i = 0; i < 10; ++i) Press(*form, Qt::Key_Left);
  ASSERT_EQ(form->Generation(), 22);
  EXPECT_GT(FadedPixels(Grab(chart), chart.Axes().layout, 1), 0);
}

// Counts the paints of what it watches.
class PaintCount : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    paints += event->type() == QEvent::Paint;
    return false;
  }
};

// At full speed (batches of generations) and with the 1 ms timer (a generation a tick).
TEST_F(ChartTest, FollowsARunAtMostOnceAFrame) {
  for (const bool fullSpeed : {true, false}) {
    auto form = StartedForm();
    CensusChart& chart = *form->Chart();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QTest::qWait(20);  // drawn on showing
    PaintCount count;
    chart.installEventFilter(&count);
    form->SetFullSpeed(fullSpeed);
    QElapsedTimer clock;
    clock.start();
    Press(*form, Qt::Key_Return);
    QTest::qWait(400);
    Press(*form, Qt::Key_Return);
    const qint64 elapsed = clock.elapsed();
    EXPECT_GT(form->Generation(), 10) << fullSpeed;
    EXPECT_GE(count.paints, 1) << "the chart was not drawn while the run went on";
    EXPECT_LE(count.paints, elapsed / 16 + 1) << fullSpeed;
    // Every generation was kept.
    EXPECT_EQ(chart.Story().Start(), 0);
    EXPECT_EQ(chart.Story().End(), form->Generation());
  }
}

TEST_F(ChartTest, GTogglesTheChartInEitherWindowAndItClosesWithTheMainOne) {
  auto form = StartedForm();
  CensusChart& chart = *form->Chart();
  EXPECT_EQ(chart.windowTitle(), QStringLiteral("勢力グラフ"));
  QAction* item = form->Action(QStringLiteral("actionChart"));
  EXPECT_EQ(item->text(), QStringLiteral("勢力グラフ"));
  EXPECT_TRUE(item->isChecked());
  chart.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&chart));
  // The window's keys work in the chart's window.
  Press(chart, Qt::Key_Space);
  EXPECT_EQ(form->Generation(), 2);
  Press(chart, Qt::Key_Left);
  EXPECT_EQ(form->Generation(), 1);
  Press(chart, Qt::Key_G);
  EXPECT_FALSE(chart.isVisible());
  EXPECT_FALSE(item->isChecked());
  item->trigger();
  EXPECT_TRUE(chart.isVisible());
  chart.close();  // the window system's close
  EXPECT_FALSE(item->isChecked());
  Press(*form, Qt::Key_G);
  ASSERT_TRUE(chart.isVisible());
  form->hide();
  EXPECT_FALSE(chart.isVisible());
}

}  // namespace
}  // namespace kestrava::window_test

namespace kestrava::window_test {
namespace {

// A story that begins just short of a round generation (396, then 500 some twenty pixels on)
// keeps its first label readable: no two labels of the generation axis run into each other.
TEST(ChartLabels, AStartJustShortOfARoundGenerationDoesNotOverprintTheNextLabel) {
  constexpr std::int64_t kGenerations = 3104;  // generations 396 to 3,499
  CensusSeries series(kGenerations, kPlotColumns);
  for (std::int64_t g = 1; g <= kGenerations; ++g) {
    Census census{};
    census[0] = static_cast<std::int32_t>(1000 + g);
    series.Add(g, census);
  }
  CensusChartLayout layout;
  layout.left = 96;
  layout.top = 44;
  layout.right = 660;
  layout.bottom = 490;
  layout.legendLeft = 700;
  layout.legendRight = 940;
  layout.legendRow = 22;
  layout.pixelsLabelX = 24;
  layout.tickPixels = 12;
  const CensusChartAxes axes(layout, kGenerations, series.Peak());
  CensusChartView view;
  view.generations = kGenerations;
  view.labelOffset = 395;
  view.everyFrame = true;
  QImage picture(960, 560, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    DrawCensusChart(painter, series, axes, view, {"g", "p", "h", "-"}, JapaneseFamily());
  }
  QFont font(JapaneseFamily());
  font.setPixelSize(layout.tickPixels);
  const int widest = QFontMetrics(font).horizontalAdvance(QStringLiteral("3,000"));

  // The inked columns of the label band, in runs: each run one label.
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < static_cast<int>(layout.legendLeft); ++x) {
    bool ink = false;
    for (int y = static_cast<int>(layout.bottom) + 8; y < layout.bottom + 28 && !ink; ++y)
      ink = qGray(picture.pixel(x, y)) < 128;
    if (!ink) continue;
    if (!runs.empty() && x - runs.back().second <= 3) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  ASSERT_GE(runs.size(), 3u);
  const double first = axes.X(1);
  EXPECT_LE(runs.front().first, first) << "the first generation keeps its label";
  EXPECT_GE(runs.front().second, first);
  for (const auto& [from, to] : runs)
    EXPECT_LE(to - from, widest + 2) << "labels run together from x " << from << " to " << to;
}

}  // namespace
}  // namespace kestrava::window_test
