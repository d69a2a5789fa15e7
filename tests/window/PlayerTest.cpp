// The player's actions on the fixture window: keys, the context menu, restart, saves and
// opening, each checked against what kestrava-sim makes of the same map, seed and switches.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "Bmp.h"
#include "ErrorBox.h"
#include "FactionControls.h"
#include "Form1Factory.h"
#include "FormFixture.h"
#include "Legend.h"
#include "MapFile.h"
#include "MapSize.h"
#include "SaveFile.h"
#include "WithoutHistory.h"

namespace kestrava::window_test {
namespace {

QByteArray BytesOf(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterFixtureDescription("TForm1", BytesOf(WriteBmp(FixtureMap())));
  }
  void SetUp() override {
    previous_ = SetErrorReporter([this](const QString& m) { errors_ << m; });
    ASSERT_TRUE(dir_.isValid());
    const std::vector<std::uint8_t> bmp = WriteBmp(FixtureMap());
    QFile map(Path("map.bmp"));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write(BytesOf(bmp));
  }
  void TearDown() override { SetErrorReporter(previous_); }

  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  // As `kestrava --map map.bmp --seed SEED --double 1,14` starts: shown and activated, so the
  // first generation has run.
  std::unique_ptr<TForm1> StartedForm(std::uint32_t seed = 4242) {
    auto form = CreateForm1();
    RunState start;
    start.generator = seed;
    start.switches = Switches_();
    form->SetStartingWorld(FixtureMap(), start);
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(form->Generation(), 1);
    return form;
  }
  static Switches Switches_() {
    Switches switches;
    switches.doubleMove[0] = switches.doubleMove[13] = true;
    return switches;
  }

  // kestrava-sim with these arguments; its --out picture is returned as bytes.
  QByteArray Sim(QStringList args, const QString& out) {
    args << "--quiet"
         << "--out" << out;
    QProcess sim;
    sim.start(QStringLiteral(KESTRAVA_SIM_EXE), args);
    EXPECT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    return ReadBytes(out);
  }

  static void Press(TForm1& form, int key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &form, Qt::Key(key), modifiers);
  }

  // The skin where the map lies, pixel for pixel against the raster.
  static void ExpectMapShown(TForm1& form) {
    const QImage shown =
        Control<QWidget>(form, "FormRgn1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const Raster& map = form.Map();
    int wrong = 0;
    for (int y = 0; y < map.Height(); ++y) {
      for (int x = 0; x < map.Width(); ++x) {
        const Rgb c = map.Pixel(x, y);
        wrong += shown.pixel(31 + x, 34 + y) != qRgb(c.r, c.g, c.b);
      }
    }
    EXPECT_EQ(wrong, 0) << map.Width() << " x " << map.Height();
  }

  static QString CensusOf(TForm1& form, int faction) {
    return Control<TEdit>(form, kFactionControls[faction - 1].censusBox.data())->text();
  }

  QTemporaryDir dir_;
  QStringList errors_;
  ErrorReporter previous_;
};

// The promise of the window: a run from --seed, stepped with Space and saved, is the file
// kestrava-sim writes for the same map, seed, switches and generations; the save continues.
TEST_F(PlayerTest, SteppedAndSavedRunIsTheSimulatorsToTheByte) {
  auto form = StartedForm();
  for (int i = 1; i < 37; ++i) Press(*form, Qt::Key_Space);
  ASSERT_EQ(form->Generation(), 37);
  form->SaveTo(Path("window.png"));
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();

  const QStringList world{"--map", Path("map.bmp"), "--seed", "4242", "--double", "1,14"};
  const QByteArray sim = Sim(QStringList(world) << "--generations"
                                                << "37",
                             Path("sim.png"));
  ASSERT_FALSE(sim.isEmpty());
  // The simulator's save carries the game's history besides; the window's keeps none yet.
  EXPECT_EQ(ReadBytes(Path("window.png")), WithoutHistory(sim));

  // Opened in a fresh window, stepped on: the same as one uninterrupted run, and the same as
  // kestrava-sim continuing the window's save.
  auto again = CreateForm1();
  again->show();
  again->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(again.get()));
  again->OpenFile(Path("window.png"));
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  EXPECT_EQ(again->Generation(), 37);
  EXPECT_EQ(again->GenCount(), 37 % 11);
  for (int i = 0; i < 20; ++i) Press(*again, Qt::Key_Space);
  again->SaveTo(Path("continued.png"));
  const QByteArray whole = Sim(QStringList(world) << "--generations"
                                                  << "57",
                               Path("whole.png"));
  EXPECT_EQ(ReadBytes(Path("continued.png")), WithoutHistory(whole));
  EXPECT_EQ(WithoutHistory(
                Sim({"--map", Path("window.png"), "--generations", "20"}, Path("simcont.png"))),
            WithoutHistory(whole));
  // A census is shown at generation 44 and 55, counted from the start of the whole run.
  EXPECT_EQ(again->GenCount(), 57 % 11);
  EXPECT_FALSE(CensusOf(*again, 1).isEmpty());
}

TEST_F(PlayerTest, ReturnStartsAndStopsSpaceStepsOnlyWhileStopped) {
  auto form = StartedForm();
  TTimer* timer = Control<TTimer>(*form, "Timer1");
  ASSERT_EQ(QApplication::focusWidget(), Control<QWidget>(*form, "Edit2"));
  Press(*form, Qt::Key_Space);
  EXPECT_EQ(form->Generation(), 2);
  for (int i = 0; i < 8; ++i) Press(*form, Qt::Key_Space);
  EXPECT_TRUE(CensusOf(*form, 1).isEmpty()) << "the census waits for generation 11";
  Press(*form, Qt::Key_Space);
  EXPECT_FALSE(CensusOf(*form, 1).isEmpty());

  Control<QWidget>(*form, "CheckBox5")->setFocus();
  Press(*form, Qt::Key_Return);
  EXPECT_TRUE(timer->Enabled());
  QTest::qWait(30);
  const std::int64_t running = form->Generation();
  EXPECT_GT(running, 11);
  Press(*form, Qt::Key_Enter);
  EXPECT_FALSE(timer->Enabled());
  const std::int64_t stopped = form->Generation();
  QTest::qWait(20);
  EXPECT_EQ(form->Generation(), stopped);

  timer->SetEnabled(true);
  form->StepOnce();  // ignored while running: the timer does the stepping
  timer->SetEnabled(false);
  const std::int64_t before = form->Generation();
  form->StepOnce();
  EXPECT_EQ(form->Generation(), before + 1);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// Restart goes back to the start-up world and runs its first generation again, so the same
// steps give the same world; after an open it goes back to what was opened.
TEST_F(PlayerTest, RestartReplaysTheWorldFromWhereItBegan) {
  auto form = StartedForm(99);
  const Raster afterFirst = form->Map();
  for (int i = 0; i < 15; ++i) Press(*form, Qt::Key_Space);
  const Raster after16 = form->Map();
  Control<TCheckBox>(*form, "CheckBox3")->setChecked(true);  // a switch changed mid-run
  for (int i = 0; i < 5; ++i) Press(*form, Qt::Key_Space);

  Press(*form, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(form->Generation(), 1);
  EXPECT_EQ(form->GenCount(), 1);
  EXPECT_EQ(form->Map(), afterFirst);
  EXPECT_FALSE(Control<TCheckBox>(*form, "CheckBox3")->isChecked());
  EXPECT_TRUE(Control<TCheckBox>(*form, "CheckBox1")->isChecked());
  for (int k = 1; k <= kFactionCount; ++k) EXPECT_TRUE(CensusOf(*form, k).isEmpty()) << k;
  for (int i = 0; i < 15; ++i) Press(*form, Qt::Key_Space);
  EXPECT_EQ(form->Map(), after16);

  form->SaveTo(Path("s.png"));
  form->OpenFile(Path("s.png"));
  for (int i = 0; i < 7; ++i) Press(*form, Qt::Key_Space);
  const Raster stepped = form->Map();
  Press(*form, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(form->Map(), after16) << "an opened save restarts as it was opened, no generation";
  EXPECT_EQ(form->Generation(), 16);
  for (int i = 0; i < 7; ++i) Press(*form, Qt::Key_Space);
  EXPECT_EQ(form->Map(), stepped);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// Whatever cannot be opened is reported naming the file, and the world goes on untouched.
TEST_F(PlayerTest, RefusedOpensKeepTheCurrentWorld) {
  auto form = StartedForm();
  form->SaveTo(Path("good.png"));
  QByteArray damaged = ReadBytes(Path("good.png"));
  damaged[damaged.indexOf("generation 1") + 11] = '7';
  {
    QFile f(Path("damaged.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    QFile g(Path("garbage.png"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("not a picture");
    QFile big(Path("big.bmp"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(BytesOf(WriteBmp(Raster(kMapWidth + 1, 10))));
  }
  QDir(dir_.path()).mkdir(QStringLiteral("folder"));
  Control<TTimer>(*form, "Timer1")->SetEnabled(true);
  QTest::qWait(10);

  const struct {
    const char* file;
    const char* said;
  } cases[] = {{"none.png", "No such file"},
               {"folder", "is a directory"},
               {"garbage.png", "not a BMP"},
               {"damaged.png", "damaged (CRC)"},
               {"big.bmp", "up to 640 x 512"}};
  for (const auto& c : cases) {
    // No tick comes between these lines: the timer only fires from the event loop.
    const Raster before = form->Map();
    const std::int64_t generation = form->Generation();
    errors_.clear();
    form->OpenFile(Path(c.file));
    ASSERT_EQ(errors_.size(), 1) << c.file;
    EXPECT_TRUE(errors_[0].contains(Path(c.file))) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains(QString::fromUtf8(c.said))) << errors_[0].toStdString();
    EXPECT_EQ(form->Map(), before) << c.file;
    EXPECT_EQ(form->Generation(), generation) << c.file;
    EXPECT_TRUE(Control<TTimer>(*form, "Timer1")->Enabled());
    QTest::qWait(5);
    EXPECT_GT(form->Generation(), generation) << "the run goes on after " << c.file;
  }
  Control<TTimer>(*form, "Timer1")->SetEnabled(false);
  // The damaged save's picture still opens alone, as a plain map.
  errors_.clear();
  form->OpenFile(Path("damaged.png"), true);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  EXPECT_EQ(form->Generation(), 0);
  EXPECT_EQ(form->Map(), DecodeMap(std::vector<std::uint8_t>(damaged.begin(), damaged.end()), "d"));
}

TEST_F(PlayerTest, FailedSaveLeavesNoFileAndKeepsTheOldOne) {
  auto form = StartedForm();
  QDir(dir_.path()).mkdir(QStringLiteral("folder"));
  form->SaveTo(Path("missing/s.png"));
  form->SaveTo(Path("folder"));
  ASSERT_EQ(errors_.size(), 2);
  EXPECT_TRUE(errors_[0].contains(Path("missing/s.png"))) << errors_[0].toStdString();
  EXPECT_TRUE(errors_[1].contains("is a directory")) << errors_[1].toStdString();
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"map.bmp"});

  // An existing file is replaced whole.
  QFile old(Path("s.png"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  errors_.clear();
  form->SaveTo(Path("s.png"));
  EXPECT_TRUE(errors_.isEmpty());
  EXPECT_EQ(LoadMapOrSave(Path("s.png").toStdString()).map, form->Map());
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), (QStringList{"map.bmp", "s.png"}));
}

TEST_F(PlayerTest, RightClickOpensTheMenuRightDragDoesNot) {
  auto form = StartedForm();
  QWidget* skin = Control<QWidget>(*form, "FormRgn1");
  const QPoint where = form->pos();
  QTest::mousePress(skin, Qt::RightButton, {}, QPoint(300, 300));
  QTest::mouseMove(skin, QPoint(340, 330));
  QTest::mouseRelease(skin, Qt::RightButton, {}, QPoint(340, 330));
  QMenu* menu = form->findChild<QMenu*>(QStringLiteral("contextMenu"));
  EXPECT_TRUE(menu == nullptr || !menu->isVisible()) << "a right drag opened the menu";

  QTest::mouseClick(skin, Qt::RightButton, {}, QPoint(300, 300));
  menu = form->findChild<QMenu*>(QStringLiteral("contextMenu"));
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  EXPECT_EQ(form->pos(), where);
  EXPECT_EQ(menu->font(), form->font());
  QStringList labels;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator())
      labels << action->text() + "\t" + action->shortcut().toString(QKeySequence::PortableText);
  }
  EXPECT_EQ(labels,
            (QStringList{
                "開始／停止\tReturn", "1世代進める\tSpace", "保存...\tCtrl+S", "開く...\tCtrl+O",
                "画像だけを地図として開く...\t", "最初からやり直す\tCtrl+R", "地図をコピー\tCtrl+C",
                "速度: 1 ms タイマー\tCtrl+1", "速度: 全速力\tCtrl+2", "バージョン情報\tF1"}));
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(form->Generation(), 1);
}

// Widths that are and are not a multiple of four pixels, stepped and batched.
TEST_F(PlayerTest, TheSkinShowsTheMapPixelForPixel) {
  auto form = StartedForm();
  ExpectMapShown(*form);
  Raster odd(63, 41, kOpenLand);
  odd.SetPixel(62, 40, kFactions[4].colour);
  odd.SetPixel(0, 0, kFactions[18].colour);
  odd.SetPixel(61, 3, kWanderer);
  const std::vector<std::uint8_t> bmp = WriteBmp(odd);
  QFile file(Path("odd.bmp"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(BytesOf(bmp));
  file.close();
  form->OpenFile(Path("odd.bmp"));
  ASSERT_EQ(form->Map().Width(), 63);
  for (int i = 0; i < 5; ++i) form->StepOnce();
  ExpectMapShown(*form);
  form->SetFullSpeed(true);
  form->Timer1Timer();
  ExpectMapShown(*form);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(PlayerTest, CopyDropAboutAndFullSpeed) {
  auto form = StartedForm();
  Press(*form, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(copied.size(), QSize(60, 40));
  const Rgb c = form->Map().Pixel(30, 20);
  EXPECT_EQ(copied.pixelColor(30, 20), QColor(c.r, c.g, c.b));

  // A dropped file opens as Ctrl+O would.
  form->SaveTo(Path("s.png"));
  Press(*form, Qt::Key_Space);
  QMimeData text;
  text.setText(QStringLiteral("not a file"));
  EXPECT_FALSE(form->OpenDropped(&text));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Path("s.png"))});
  EXPECT_TRUE(form->OpenDropped(&data));
  EXPECT_EQ(form->Generation(), 1);

  Press(*form, Qt::Key_F1);
  auto* about = form->findChild<QMessageBox*>(QStringLiteral("aboutBox"));
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->text().contains("1.0.1.26")) << about->text().toStdString();
  about->close();

  // Full speed runs many generations a tick and keeps the census rhythm.
  Press(*form, Qt::Key_2, Qt::ControlModifier);
  EXPECT_TRUE(form->FullSpeed());
  form->Timer1Timer();
  EXPECT_GT(form->Generation(), 20);
  EXPECT_EQ(form->GenCount(), form->Generation() % 11);
  const std::int64_t batched = form->Generation();
  Press(*form, Qt::Key_Space);
  EXPECT_EQ(form->Generation(), batched + 1) << "Space steps one generation at full speed too";
  Press(*form, Qt::Key_1, Qt::ControlModifier);
  EXPECT_FALSE(form->FullSpeed());
  const std::int64_t before = form->Generation();
  form->Timer1Timer();
  EXPECT_EQ(form->Generation(), before + 1);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

}  // namespace
}  // namespace kestrava::window_test
