// The player's actions on the fixture window: keys, the context menu, restart, saves and
// opening, each checked against what kestrava-sim makes of the same map, seed and switches.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <map>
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
#include "Speed.h"
#include "StatusLine.h"
#include "WithoutHistory.h"

namespace kestrava::window_test {
namespace {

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
  // kestrava-sim --replay on a save: its exit status, and what it said on failure.
  static int Replay(const QString& save, std::string* said = nullptr) {
    QProcess sim;
    sim.start(QStringLiteral(KESTRAVA_SIM_EXE), {"--replay", save, "--quiet"});
    EXPECT_TRUE(sim.waitForFinished(30000));
    if (said != nullptr) *said = sim.readAllStandardError().toStdString();
    return sim.exitCode();
  }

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
  // Picture and state are the simulator's to the byte; each story replays to its own save.
  EXPECT_EQ(WithoutHistory(ReadBytes(Path("window.png"))), WithoutHistory(sim));
  std::string said;
  EXPECT_EQ(Replay(Path("window.png"), &said), 0) << said;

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
  EXPECT_EQ(WithoutHistory(ReadBytes(Path("continued.png"))), WithoutHistory(whole));
  EXPECT_EQ(Replay(Path("continued.png"), &said), 0) << said;
  EXPECT_EQ(WithoutHistory(
                Sim({"--map", Path("window.png"), "--generations", "20"}, Path("simcont.png"))),
            WithoutHistory(whole));
  // A census is shown at generation 44 and 55, counted from the start of the whole run.
  EXPECT_EQ(again->GenCount(), 57 % 11);
  EXPECT_FALSE(CensusOf(*again, 1).isEmpty());
}

// Back and forth along the history with the keys: each generation shown is the one the run
// had then, its switches in the boxes; a change made back in time drops what came after, and
// the save made there replays.
TEST_F(PlayerTest, ArrowKeysGoBackAndForthThroughTheHistory) {
  auto form = StartedForm();
  auto* box3 = Control<TCheckBox>(*form, kFactionControls[2].checkBox.data());
  struct Seen {
    Raster map;
    RunState state;
  };
  std::map<std::int64_t, Seen> seen;
  seen.emplace(1, Seen{form->Map(), form->GameWorld().State()});
  while (form->Generation() < 60) {
    if (form->Generation() == 20) box3->setChecked(true);
    Press(*form, Qt::Key_Space);
    seen.emplace(form->Generation(), Seen{form->Map(), form->GameWorld().State()});
  }
  const auto expectAsSeen = [&](const char* how) {
    const Seen& then = seen.at(form->Generation());
    EXPECT_TRUE(form->Map() == then.map) << how << " at " << form->Generation();
    EXPECT_EQ(form->GameWorld().State(), then.state) << how << " at " << form->Generation();
    EXPECT_EQ(box3->isChecked(), then.state.switches.doubleMove[2]) << how;
  };
  Press(*form, Qt::Key_Left);
  EXPECT_EQ(form->Generation(), 59);
  expectAsSeen("one back");
  Press(*form, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(form->Generation(), 0);  // no further than the start
  EXPECT_TRUE(CensusOf(*form, 1).isEmpty());
  for (int i = 0; i < 33; ++i) Press(*form, Qt::Key_Right);
  ASSERT_EQ(form->Generation(), 33);
  expectAsSeen("forward again");
  EXPECT_TRUE(box3->isChecked());
  Press(*form, Qt::Key_Home);
  EXPECT_EQ(form->Generation(), 0);
  Press(*form, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(form->Generation(), 100);  // along the history to 60, then new generations
  EXPECT_EQ(form->GameHistory().End(), 100);

  // Back to 25 and the box unticked there: the rest of the story goes.
  for (int i = 0; i < 75; ++i) Press(*form, Qt::Key_Left);
  ASSERT_EQ(form->Generation(), 25);
  box3->setChecked(false);
  Press(*form, Qt::Key_Space);
  EXPECT_EQ(form->GameHistory().End(), 26);
  EXPECT_EQ(form->GameHistory().LastDropped(), 75);
  form->SaveTo(Path("branched.png"));
  std::string said;
  EXPECT_EQ(Replay(Path("branched.png"), &said), 0) << said;
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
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
    // A loaded machine may take a while to come back to the event loop's timer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Generation() > generation; }, 5000))
        << "the run goes on after " << c.file;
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
  EXPECT_EQ(labels, (QStringList{"開始／停止\tReturn",
                                 "1世代進める\tSpace",
                                 "保存...\tCtrl+S",
                                 "開く...\tCtrl+O",
                                 "画像だけを地図として開く...\t",
                                 "録画を書き出す...\t",
                                 "最初からやり直す\tCtrl+R",
                                 "地図をコピー\tCtrl+C",
                                 "速度を上げる\t+",
                                 "速度を下げる\t-",
                                 "速度\t",
                                 "ペイントモード\tB",
                                 "ブラシを小さく\t[",
                                 "ブラシを大きく\t]",
                                 "ブラシ\t",
                                 "元に戻す\tCtrl+Z",
                                 "やり直し\tCtrl+Shift+Z",
                                 "地図全体を表示\tCtrl+0",
                                 "放浪者を探す\tW",
                                 "勢力グラフ\tG",
                                 "バージョン情報\tF1"}));
  QStringList speeds;
  for (QAction* action : menu->findChild<QMenu*>(QStringLiteral("speedMenu"))->actions())
    speeds << action->text() + "\t" + action->shortcut().toString(QKeySequence::PortableText);
  EXPECT_EQ(speeds,
            (QStringList{"毎秒 5 世代\t", "毎秒 15 世代\t", "毎秒 30 世代\t", "毎秒 60 世代\t",
                         "毎秒 120 世代\t", "1 ms タイマー\tCtrl+1", "全速力\tCtrl+2"}));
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
  // The batch is timed, and a loaded machine may take the processor away in the middle of it:
  // more than one generation is all a tick is sure to run.
  EXPECT_GT(form->Generation(), 2);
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

// The status line's pixels, from a grab of the window.
QImage StatusPixels(TForm1& form) {
  return form.grab(kStatusLineArea).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(PlayerTest, PlusAndMinusStepThroughEverySpeedAndTheMenuFollows) {
  auto form = StartedForm();
  EXPECT_EQ(form->CurrentSpeed(), kTimerSpeed);
  for (int i = 0; i < 8; ++i) Press(*form, Qt::Key_Minus);  // past the slowest: stays there
  std::vector<Speed> seen{form->CurrentSpeed()};
  for (int i = 0; i < 8; ++i) {
    Press(*form, Qt::Key_Plus);
    if (form->CurrentSpeed() != seen.back()) seen.push_back(form->CurrentSpeed());
  }
  EXPECT_EQ(seen, std::vector<Speed>(kSpeeds.begin(), kSpeeds.end()));
  EXPECT_TRUE(form->FullSpeed());
  Press(*form, Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(form->CurrentSpeed(), kTimerSpeed);
  Press(*form, Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(form->CurrentSpeed(), kFullSpeed);
  Press(*form, Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(form->CurrentSpeed(), kTimerSpeed);

  // The menu's items choose a speed and show the one running.
  form->Action(QStringLiteral("actionSpeed30"))->trigger();
  EXPECT_EQ(form->CurrentSpeed(), (Speed{Speed::Kind::Paced, 30}));
  Press(*form, Qt::Key_Plus);
  EXPECT_TRUE(form->Action(QStringLiteral("actionSpeed60"))->isChecked());
  EXPECT_FALSE(form->Action(QStringLiteral("actionSpeed30"))->isChecked());
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral("毎秒 60 世代")))
      << form->StatusText().toStdString();
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// The clock, not the 1 ms ticks, says how many generations run; the census keeps its rhythm.
TEST_F(PlayerTest, APacedSpeedRunsNoMoreGenerationsThanTheClockAllows) {
  for (const int rate : {15, 120}) {
    auto form = StartedForm();
    form->SetSpeed({Speed::Kind::Paced, rate});
    QElapsedTimer clock;
    clock.start();
    form->Image2Click();
    QTest::qWait(500);
    form->Image3Click();
    const std::int64_t ran = form->Generation() - 1;
    const double allowed = clock.nsecsElapsed() * 1e-9 * rate;
    EXPECT_LE(ran, allowed + 1) << rate;
    EXPECT_GE(ran, allowed * 0.5) << rate;  // a loaded machine lags; it never runs ahead
    EXPECT_EQ(form->GenCount(), form->Generation() % kCensusPeriod) << rate;
  }
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(PlayerTest, StatusLineTellsGenerationRunSpeedSeedAndBrush) {
  auto form = StartedForm();
  EXPECT_EQ(form->StatusText(), QStringLiteral("第 1 世代   停止中   1 ms タイマー   シード 4242"));
  const QImage before = StatusPixels(*form);
  Press(*form, Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusText().startsWith("第 2 世代"); }, 1000))
      << form->StatusText().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return StatusPixels(*form) != before; }, 1000))
      << "the status line's pixels did not change";
  Press(*form, Qt::Key_Return);
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral("実行中")));
  Press(*form, Qt::Key_Return);
  form->SetBrushText(QStringLiteral("筆: 海"));
  EXPECT_TRUE(
      form->StatusText().endsWith(QStringLiteral("停止中   1 ms タイマー   シード 4242   筆: 海")))
      << form->StatusText().toStdString();

  // Grouped as the census is; a clock seed is kept as the seed the world began with.
  RunState late;
  late.generator = 7;
  late.generation = 1234566;
  form->SetStartingWorld(FixtureMap(), late);
  Press(*form, Qt::Key_Space);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return form->StatusText().startsWith("第 1,234,567 世代"); }, 1000))
      << form->StatusText().toStdString();
  EXPECT_TRUE(form->StatusText().contains(QStringLiteral("シード 7")));
  EXPECT_EQ(form->StartingSeed(), 7u);
}

// The version box: the seed, and the keys in two columns whose second starts at one place.
TEST_F(PlayerTest, AboutShowsTheSeedAndItsColumnsLineUp) {
  auto form = StartedForm(31337);
  Press(*form, Qt::Key_F1);
  auto* about = form->findChild<QMessageBox*>(QStringLiteral("aboutBox"));
  ASSERT_NE(about, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
  auto* label = about->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->text().contains(QStringLiteral("シード 31337")));
  const QImage text = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const auto ink = [&](int x, int y) { return qGray(text.pixel(x, y)) < 128; };
  // Each line of ink: where its second column starts, after the first gap of 12 pixels or more.
  std::vector<int> secondColumn;
  for (int y = 0; y < text.height();) {
    const auto rowHasInk = [&](int row) {
      for (int x = 0; x < text.width(); ++x)
        if (ink(x, row)) return true;
      return false;
    };
    if (!rowHasInk(y)) {
      ++y;
      continue;
    }
    const int top = y;
    while (y < text.height() && rowHasInk(y)) ++y;
    int gap = 0;
    bool started = false;
    for (int x = 0; x < text.width(); ++x) {
      bool column = false;
      for (int row = top; row < y; ++row) column = column || ink(x, row);
      if (column && started && gap >= 12) {
        secondColumn.push_back(x);
        break;
      }
      started = started || column;
      gap = column ? 0 : gap + 1;
    }
  }
  about->close();
  if (secondColumn.size() < 9u) text.save(QStringLiteral("about-box.png"));
  ASSERT_GE(secondColumn.size(), 9u) << "the keys' lines";
  const int commonest = secondColumn[secondColumn.size() - 1];
  int aligned = 0;
  for (const int x : secondColumn) aligned += std::abs(x - commonest) <= 1;
  EXPECT_GE(aligned, 9) << "the second column starts at different places";
}

TEST_F(PlayerTest, StepIsOffInTheMenuWhileRunning) {
  auto form = StartedForm();
  QAction* step = form->Action(QStringLiteral("actionStep"));
  EXPECT_TRUE(step->isEnabled());
  Press(*form, Qt::Key_Return);
  EXPECT_FALSE(step->isEnabled());
  Press(*form, Qt::Key_Return);
  EXPECT_TRUE(step->isEnabled());
  const std::int64_t before = form->Generation();
  Press(*form, Qt::Key_Space);
  EXPECT_EQ(form->Generation(), before + 1);
}

TEST_F(PlayerTest, CtrlCCopiesASelectedCensusFigureOtherwiseTheMap) {
  auto form = StartedForm();
  for (int i = 1; i < 11; ++i) Press(*form, Qt::Key_Space);
  auto* census = Control<QLineEdit>(*form, "Edit2");
  ASSERT_FALSE(census->text().isEmpty());
  census->setFocus();
  census->selectAll();
  QGuiApplication::clipboard()->clear();
  Press(*form, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), census->text());
  EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());

  census->deselect();
  Press(*form, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(60, 40));
}

// Ctrl+S while running: the file is the world of the key press, although the run went on
// behind the dialog, whose buttons speak Japanese.
TEST_F(PlayerTest, SaveWhileRunningTakesTheWorldOfTheKeyPress) {
  auto form = StartedForm();
  form->SetSpeed({Speed::Kind::Paced, 120});
  Press(*form, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Generation() > 5; }, 2000));
  QString cancelText;
  std::int64_t behindTheDialog = 0;
  std::int64_t pressedAt = 0;
  Raster pressedMap;
  QTimer::singleShot(0, form.get(), [&] {
    QFileDialog* dialog = nullptr;
    const bool open = QTest::qWaitFor(
        [&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); },
        2000);
    ASSERT_TRUE(open) << "no file dialog";
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
      cancelText = buttons->button(QDialogButtonBox::Cancel)->text();
    const bool ranOn = QTest::qWaitFor([&] { return form->Generation() > pressedAt + 5; }, 2000);
    EXPECT_TRUE(ranOn) << "the run stood still behind the dialog";
    behindTheDialog = form->Generation();
    dialog->setDirectory(dir_.path());
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      name->setText(QStringLiteral("running.png"));
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);  // as Return, without its checks
  });
  pressedAt = form->Generation();
  pressedMap = form->Map();
  Press(*form, Qt::Key_S, Qt::ControlModifier);  // returns once the dialog is closed
  Press(*form, Qt::Key_Return);
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  EXPECT_GT(behindTheDialog, pressedAt) << "the run stood still behind the dialog";
  const MapOrSave saved = LoadMapOrSave(Path("running.png").toStdString());
  ASSERT_TRUE(saved.state);
  EXPECT_EQ(saved.state->generation, pressedAt);
  EXPECT_EQ(saved.map, pressedMap);
  EXPECT_EQ(cancelText, QStringLiteral("キャンセル"));
}

}  // namespace
}  // namespace kestrava::window_test
