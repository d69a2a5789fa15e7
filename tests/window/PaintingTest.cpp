// Painting, undo and zoom on the fixture window, driven as the player does: keys, the mouse on
// the skin, the menu. Each stroke is checked against World::Paint of the same pixels, and what
// the skin shows against the world.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <set>
#include <utility>

#include "Bmp.h"
#include "Brush.h"
#include "ErrorBox.h"
#include "FactionControls.h"
#include "Form1Factory.h"
#include "FormFixture.h"
#include "MapFile.h"
#include "SaveFile.h"
#include "Stroke.h"
#include "WindowGeometry.h"
#include "World.h"

namespace kestrava::window_test {
namespace {

constexpr std::uint32_t kSeed = 777;

// A map the size of the map area: land on the left half, sea on the right, one route row
// across the sea, a faction and the wanderer.
Raster FullMap() {
  Raster map(640, 512, kOpenLand);
  for (int y = 0; y < 512; ++y)
    for (int x = 320; x < 640; ++x) map.SetPixel(x, y, y == 200 ? kRoute : kSea);
  for (int x = 100; x < 110; ++x) map.SetPixel(x, 100, kFactions[0].colour);
  map.SetPixel(50, 400, kWanderer);
  return map;
}

class PaintingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterFixtureDescription("TForm1", BytesOf(WriteBmp(FixtureMap())));
  }
  void SetUp() override {
    previous_ = SetErrorReporter([this](const QString& m) { errors_ << m; });
  }
  void TearDown() override {
    SetErrorReporter(previous_);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  }

  // Shown on `map` from kSeed; the first generation has run.
  std::unique_ptr<TForm1> StartedForm(const Raster& map) {
    auto form = CreateForm1();
    form->SetStartingWorld(map, RunState{kSeed, 0, 0, {}});
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
  }

  static QWidget* Skin(TForm1& form) { return Control<QWidget>(form, "FormRgn1"); }
  static QPoint OnMap(int x, int y) { return kMapOrigin + QPoint(x, y); }

  // The window's keys work while it is active; a closed menu may leave no window active.
  static void Key(TForm1& form, int key, Qt::KeyboardModifiers modifiers = {}) {
    if (!form.isActiveWindow()) {
      form.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &form, Qt::Key(key), modifiers);
  }

  // A left drag through `points` of the skin, with one move event between each.
  static void Drag(TForm1& form, const std::vector<QPoint>& points,
                   Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(Skin(form), button, {}, points.front());
    for (const QPoint& p : points) QTest::mouseMove(Skin(form), p);
    QTest::mouseRelease(Skin(form), button, {}, points.back());
  }

  static void Wheel(TForm1& form, QPoint at, int notches) {
    QWheelEvent wheel(QPointF(at), QPointF(Skin(form)->mapToGlobal(at)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(Skin(form), &wheel);
  }

  static QImage Shown(TForm1& form) {
    return Skin(form)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // The pixels a brush covers on a line of map points, as World::Paint writes them.
  static std::vector<PixelWrite> Under(const Raster& map, Rgb colour, int size,
                                       const std::vector<MapPoint>& points) {
    std::set<std::pair<int, int>> covered;
    for (std::size_t i = 1; i < points.size(); ++i) {
      ForEachLinePoint(points[i - 1], points[i], [&](MapPoint p) {
        for (const Offset& o : Footprint(size)) {
          const int x = p.x + o.dx;
          const int y = p.y + o.dy;
          if (x >= 0 && y >= 0 && x < map.Width() && y < map.Height()) covered.insert({x, y});
        }
      });
    }
    std::vector<PixelWrite> writes;
    for (const auto& [x, y] : covered) writes.push_back({x, y, colour});
    return writes;
  }

  QStringList errors_;
  ErrorReporter previous_;
};

TEST_F(PaintingTest, InPaintModeALeftDragPaintsTheMapAndTheWindowStays) {
  auto form = StartedForm(FullMap());
  const QPoint where = form->pos();
  EXPECT_FALSE(form->PaintMode());
  Key(*form, Qt::Key_B);
  ASSERT_TRUE(form->PaintMode());
  EXPECT_TRUE(form->Action("actionPaintMode")->isChecked());
  Key(*form, Qt::Key_BracketRight);  // 3
  Key(*form, Qt::Key_BracketRight);  // 7
  ASSERT_EQ(form->BrushSize(), 7);
  // Faction 8 from its census box, then across the land, the sea and the route in one move.
  QTest::mouseClick(Control<QWidget>(*form, kFactionControls[7].censusBox.data()), Qt::LeftButton);
  ASSERT_EQ(form->CurrentBrush().colour, kFactions[7].colour);
  EXPECT_TRUE(Control<QLabel>(*form, "statusLine")->text().endsWith("ペイント: エルドア (7 px)"))
      << Control<QLabel>(*form, "statusLine")->text().toStdString();
  World expected(FullMap(), RunState{kSeed, 0, 0, {}});
  expected.Step();
  Drag(*form, {OnMap(200, 150), OnMap(500, 260)});
  EXPECT_EQ(form->pos(), where) << "a paint stroke moved the window";
  expected.Paint(Under(expected.Map(), kFactions[7].colour, 7, {{200, 150}, {500, 260}}));
  ASSERT_EQ(form->Map(), expected.Map());
  const QImage shown = Shown(*form);
  EXPECT_EQ(shown.pixel(OnMap(350, 205)), qRgb(255, 102, 0)) << "the stroke is not shown";
  // The stroke is one undo entry; generations after it go on as the painted world's.
  for (int i = 0; i < 12; ++i) {
    form->StepOnce();
    expected.Step();
  }
  EXPECT_EQ(form->Map(), expected.Map());
  EXPECT_EQ(form->Generation(), expected.Generation());

  // The parchment still moves the window in paint mode; out of it the map does too.
  QTest::mousePress(Skin(*form), Qt::LeftButton, {}, QPoint(700, 560));
  QTest::mouseMove(Skin(*form), QPoint(730, 570));
  QTest::mouseRelease(Skin(*form), Qt::LeftButton, {}, QPoint(730, 570));
  EXPECT_EQ(form->pos(), where + QPoint(30, 10));
  form->Action("actionPaintMode")->trigger();
  EXPECT_FALSE(form->PaintMode());
  EXPECT_FALSE(Control<QLabel>(*form, "statusLine")->text().contains("ペイント"));
  const Raster before = form->Map();
  Drag(*form, {OnMap(100, 100), OnMap(120, 100)});
  EXPECT_EQ(form->Map(), before);
  EXPECT_EQ(form->pos(), where + QPoint(50, 10));
}

TEST_F(PaintingTest, BrushMenuOffersEveryBrushAndThePointerShowsIt) {
  auto form = StartedForm(FixtureMap());
  QTest::mouseClick(Skin(*form), Qt::RightButton, {}, QPoint(300, 300));
  auto* brushes = form->findChild<QMenu*>(QStringLiteral("brushMenu"));
  ASSERT_NE(brushes, nullptr);
  QStringList labels;
  for (QAction* a : brushes->actions())
    if (!a->isSeparator()) labels << a->text();
  ASSERT_EQ(labels.size(), kBrushCount);
  EXPECT_EQ(labels.first(), QStringLiteral("ケルダン"));
  EXPECT_EQ(labels.mid(kFactionCount), (QStringList{"陸地", "海", "山", "道", "放浪者"}));
  form->findChild<QMenu*>(QStringLiteral("contextMenu"))->close();
  brushes->actions().last()->trigger();
  EXPECT_EQ(form->CurrentBrush().colour, kWanderer);
  // F1 lists the painting keys with the menu's words.
  Key(*form, Qt::Key_F1);
  auto* about = form->findChild<QMessageBox*>(QStringLiteral("aboutBox"));
  ASSERT_NE(about, nullptr);
  for (const auto& [key, label] :
       {std::pair{"B", "ペイントモード"}, std::pair{"Ctrl+Z", "元に戻す"},
        std::pair{"Ctrl+Shift+Z / Ctrl+Y", "やり直し"}}) {
    // One row of the box's table: the key's cell, perhaps a spacer, the item's cell.
    const QRegularExpression row(
        QStringLiteral("<td>%1</td>(<td[^>]*></td>)?<td>%2</td>")
            .arg(QRegularExpression::escape(QString::fromUtf8(key)), QString::fromUtf8(label)));
    EXPECT_TRUE(about->text().contains(row)) << key;
  }
  about->close();
  Key(*form, Qt::Key_B);
  // The wanderer is one pixel, whatever the size and the drag.
  Key(*form, Qt::Key_BracketRight);
  const Raster before = form->Map();
  Drag(*form, {OnMap(10, 10), OnMap(20, 15)});
  int changed = 0;
  for (int y = 0; y < before.Height(); ++y)
    for (int x = 0; x < before.Width(); ++x)
      changed += form->Map().Pixel(x, y) != before.Pixel(x, y);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(form->Map().Pixel(10, 10), kWanderer);
  for (int i = 0; i < 6; ++i) Key(*form, Qt::Key_BracketLeft);
  EXPECT_EQ(form->BrushSize(), 1) << "a size is held at the smallest";
  // Out of paint mode a census box click picks nothing, and the pointer is the usual one.
  Key(*form, Qt::Key_B);
  ASSERT_FALSE(form->PaintMode());
  QTest::mouseClick(Control<QWidget>(*form, kFactionControls[2].censusBox.data()), Qt::LeftButton);
  EXPECT_EQ(form->CurrentBrush().colour, kWanderer);
  QTest::mouseMove(Skin(*form), OnMap(30, 30));
  EXPECT_NE(Skin(*form)->cursor().shape(), Qt::BitmapCursor);
  // In paint mode the pointer is the brush over the map, and the usual one elsewhere.
  form->SetPaintMode(true);
  QTest::mouseMove(Skin(*form), OnMap(31, 30));
  EXPECT_EQ(Skin(*form)->cursor().shape(), Qt::BitmapCursor);
  QTest::mouseMove(Skin(*form), QPoint(750, 300));
  EXPECT_NE(Skin(*form)->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(PaintingTest, UndoAndRedoAStrokeAnOpenAndARestartWithTheirKeys) {
  QTemporaryDir dir;
  auto form = StartedForm(FullMap());
  const Raster start = form->Map();
  Key(*form, Qt::Key_B);
  Drag(*form, {OnMap(10, 10), OnMap(300, 10)});
  const Raster painted = form->Map();
  ASSERT_NE(painted, start);
  Key(*form, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->Map(), start);
  Key(*form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form->Map(), painted);
  Key(*form, Qt::Key_Z, Qt::ControlModifier);
  Key(*form, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(form->Map(), painted);

  // A restart is one entry: undone, the run it replaced goes on.
  form->StepOnce();
  const Raster beforeRestart = form->Map();
  const RunState stateBeforeRestart = form->GameWorld().State();
  Key(*form, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(form->Generation(), 1);
  Key(*form, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->Map(), beforeRestart);
  EXPECT_EQ(form->GameWorld().State(), stateBeforeRestart);

  // So is an open; and undone, a restart starts again from where the world before it began.
  const QString other = QDir(dir.path()).filePath("other.bmp");
  {
    const std::vector<std::uint8_t> bmp = WriteBmp(FixtureMap());
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size()));
  }
  form->OpenFile(other);
  ASSERT_EQ(form->Map(), FixtureMap());
  Key(*form, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->Map(), beforeRestart);
  EXPECT_EQ(form->GameWorld().State(), stateBeforeRestart);
  EXPECT_EQ(form->View().ShownWidth(), 640);
  Key(*form, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(form->Map(), FixtureMap());
  EXPECT_EQ(form->View().ShownWidth(), 60);
  Key(*form, Qt::Key_Z, Qt::ControlModifier);
  Key(*form, Qt::Key_R, Qt::ControlModifier);
  World startUp(FullMap(), RunState{kSeed, 0, 0, {}});
  startUp.Step();
  EXPECT_EQ(form->Map(), startUp.Map());
  Key(*form, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->Map(), beforeRestart);
  Key(*form, Qt::Key_Z, Qt::ControlModifier);  // and the stroke: its pixels are land again
  for (int x = 10; x <= 300; ++x) ASSERT_EQ(form->Map().Pixel(x, 10), kOpenLand) << x;
  EXPECT_EQ(form->Generation(), 2);
  Key(*form, Qt::Key_Z, Qt::ControlModifier);  // nothing more to undo: harmless
  EXPECT_EQ(form->Generation(), 2);
}

TEST_F(PaintingTest, WheelZoomShowsSharpSquaresPanAndPaintUnderTheBrush) {
  auto form = StartedForm(FullMap());
  const Raster& map = form->Map();
  Wheel(*form, OnMap(320, 200), 1);
  Wheel(*form, OnMap(320, 200), 1);
  ASSERT_EQ(form->View().Zoom(), 4);
  EXPECT_EQ(form->View().MapAt({320, 200}), (MapPoint{320, 200}));
  const QImage shown = Shown(*form);
  const MapPoint first = form->View().MapAt({0, 0});
  int wrong = 0;
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Rgb c = map.Pixel(first.x + x / 4, first.y + y / 4);
      wrong += shown.pixel(OnMap(x, y)) != qRgb(c.r, c.g, c.b);
    }
  }
  EXPECT_EQ(wrong, 0) << "at 4x each map pixel is a 4 x 4 square";

  // A middle drag pans: the map follows the pointer.
  Drag(*form, {OnMap(300, 300), OnMap(260, 280)}, Qt::MiddleButton);
  EXPECT_EQ(form->View().MapAt({0, 0}), (MapPoint{first.x + 10, first.y + 5}));

  // Painting at 4x paints the map pixels under the brush.
  Key(*form, Qt::Key_B);
  QTest::mouseClick(Control<QWidget>(*form, kFactionControls[15].censusBox.data()), Qt::LeftButton);
  const MapPoint from = form->View().MapAt({100, 100});
  const MapPoint to = form->View().MapAt({103, 180});
  World expected(FullMap(), RunState{kSeed, 0, 0, {}});
  expected.Step();
  expected.Paint(Under(expected.Map(), kFactions[15].colour, 1, {from, to}));
  Drag(*form, {OnMap(100, 100), OnMap(103, 180)});
  EXPECT_EQ(form->Map(), expected.Map());

  // Ctrl+0 shows the whole map again, pixel for pixel.
  Key(*form, Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(form->View().Zoom(), 1);
  const QImage whole = Shown(*form);
  for (int y = 0; y < 512; y += 7)
    for (int x = 0; x < 640; x += 5) {
      const Rgb c = map.Pixel(x, y);
      ASSERT_EQ(whole.pixel(OnMap(x, y)), qRgb(c.r, c.g, c.b)) << x << ", " << y;
    }
  Wheel(*form, OnMap(10, 10), -1);  // zooming out of 1x does nothing
  EXPECT_EQ(form->View().Zoom(), 1);
}

TEST_F(PaintingTest, WMarksTheWandererForAMoment) {
  auto form = StartedForm(FullMap());
  MapPoint wanderer{-1, -1};
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 640; ++x)
      if (form->Map().Pixel(x, y) == kWanderer) wanderer = {x, y};
  ASSERT_GE(wanderer.x, 0);
  const auto ringPixels = [&] {
    const QImage shown = Shown(*form);
    int ring = 0;
    for (int dy = -14; dy <= 14; ++dy)
      for (int dx = -14; dx <= 14; ++dx) {
        const QPoint p = OnMap(wanderer.x + dx, wanderer.y + dy);
        if (QRect(kMapOrigin, QSize(640, 512)).contains(p))
          ring += shown.pixel(p) == qRgb(255, 255, 0);
      }
    return ring;
  };
  EXPECT_EQ(ringPixels(), 0);
  Key(*form, Qt::Key_W);
  EXPECT_TRUE(form->MarkingWanderer());
  EXPECT_GT(ringPixels(), 20) << "no ring around the wanderer";
  EXPECT_EQ(form->Map(), form->GameWorld().Map());
  QTest::qWait(2300);
  EXPECT_FALSE(form->MarkingWanderer());
  EXPECT_EQ(ringPixels(), 0) << "the mark stayed";
}

// A save after painting is the painted world: kestrava-sim continues it as the window does.
TEST_F(PaintingTest, ASaveAfterPaintingContinuesInTheSimulator) {
  QTemporaryDir dir;
  auto form = StartedForm(FullMap());
  Key(*form, Qt::Key_B);
  QTest::mouseClick(Control<QWidget>(*form, kFactionControls[4].censusBox.data()), Qt::LeftButton);
  Key(*form, Qt::Key_BracketRight);
  Drag(*form, {OnMap(250, 60), OnMap(400, 200), OnMap(600, 205)});
  const QString saved = QDir(dir.path()).filePath("painted.png");
  form->SaveTo(saved);
  for (int i = 0; i < 25; ++i) form->StepOnce();
  const QString later = QDir(dir.path()).filePath("later.png");
  form->SaveTo(later);
  const QString simOut = QDir(dir.path()).filePath("sim.png");
  QProcess sim;
  sim.start(QStringLiteral(KESTRAVA_SIM_EXE),
            {"--map", saved, "--generations", "25", "--quiet", "--out", simOut});
  ASSERT_TRUE(sim.waitForFinished(30000));
  ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
  const MapOrSave a = LoadMapOrSave(later.toStdString(), false);
  const MapOrSave b = LoadMapOrSave(simOut.toStdString(), false);
  EXPECT_EQ(a.map, b.map);
  ASSERT_TRUE(a.state && b.state);
  EXPECT_EQ(*a.state, *b.state);
}

}  // namespace
}  // namespace kestrava::window_test
