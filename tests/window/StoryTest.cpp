// A save's story in the window: a game with switches and strokes, saved and opened in a fresh
// window, goes back with the keys and the timeline to the worlds it had; a damaged, false or
// long story is told apart, as the player sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>

#include "Bmp.h"
#include "ErrorBox.h"
#include "FactionControls.h"
#include "Form1Factory.h"
#include "FormFixture.h"
#include "HistoryChunk.h"
#include "PngChunks.h"
#include "SaveFile.h"
#include "TimelineBar.h"
#include "WindowGeometry.h"
#include "WithoutHistory.h"

namespace kestrava::window_test {
namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

struct Seen {
  Raster map;
  RunState state;
  Census census;
};

class StoryTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSeed = 4242;
  static constexpr std::int64_t kLength = 1230;  // past a mark, every 1,000 generations

  static void SetUpTestSuite() {
    RegisterFixtureDescription("TForm1", BytesOf(WriteBmp(FixtureMap())));
  }
  void SetUp() override {
    previous_ = SetErrorReporter([this](const QString& m) { errors_ << m; });
    ASSERT_TRUE(dir_.isValid());
    WriteBytes(Path("map.bmp"), BytesOf(WriteBmp(FixtureMap())));
  }
  void TearDown() override { SetErrorReporter(previous_); }

  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  static std::unique_ptr<TForm1> ShownForm() {
    auto form = CreateForm1();
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
  }

  static void Press(TForm1& form, int key, Qt::KeyboardModifiers modifiers = {}) {
    if (!form.isActiveWindow()) {
      form.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &form, Qt::Key(key), modifiers);
  }

  static void Remember(TForm1& form, std::map<std::int64_t, Seen>& seen) {
    seen[form.Generation()] = {form.Map(), form.GameWorld().State(),
                               form.GameWorld().LatestCensus()};
  }

  // A game as the player plays it, from --seed with faction 1 doubled: faction 3's box ticked
  // at generation 20, a stroke of faction 5 painted at 25, the box unticked at 700. Every
  // generation's world is kept in `seen`; the save is written at `save`.
  void PlayAndSave(const QString& save, std::map<std::int64_t, Seen>& seen) {
    auto form = ShownForm();
    RunState start;
    start.generator = kSeed;
    start.switches.doubleMove[0] = true;
    form->SetStartingWorld(FixtureMap(), start);
    auto* box3 = Control<TCheckBox>(*form, kFactionControls[2].checkBox.data());
    Remember(*form, seen);
    while (form->Generation() < kLength) {
      if (form->Generation() == 20) box3->setChecked(true);
      if (form->Generation() == 700) box3->setChecked(false);
      if (form->Generation() == 25) {
        Press(*form, Qt::Key_B);
        QTest::mouseClick(Control<QWidget>(*form, kFactionControls[4].censusBox.data()),
                          Qt::LeftButton);  // faction 5's brush
        QWidget* skin = Control<QWidget>(*form, "FormRgn1");
        QTest::mousePress(skin, Qt::LeftButton, {}, kMapOrigin + QPoint(10, 30));
        QTest::mouseMove(skin, kMapOrigin + QPoint(40, 32));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, kMapOrigin + QPoint(40, 32));
        Press(*form, Qt::Key_B);
      }
      Press(*form, Qt::Key_Space);
      Remember(*form, seen);
    }
    form->SaveTo(save);
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  }

  void ExpectAsSeen(const TForm1& form, const std::map<std::int64_t, Seen>& seen, const char* how) {
    const Seen& then = seen.at(form.Generation());
    EXPECT_TRUE(form.Map() == then.map) << how << " at " << form.Generation();
    EXPECT_EQ(form.GameWorld().State(), then.state) << how << " at " << form.Generation();
    if (form.Generation() > 0) {
      EXPECT_EQ(form.GameWorld().LatestCensus(), then.census) << how << " at " << form.Generation();
    }
  }

  // The knob's top row in a grab of the timeline: the first row inked across the whole bar.
  static int KnobRow(TForm1& form) {
    const QImage bar = form.grab(kTimelineArea).toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < bar.height(); ++y) {
      bool inked = true;
      for (int x = 0; x < bar.width(); ++x) inked = inked && qGray(bar.pixel(x, y)) < 80;
      if (inked) return y;
    }
    return -1;
  }

  // A save whose story is `story` instead of its own.
  void Retold(const QString& from, const QString& to, const SavedHistory& story) {
    const MapOrSave save = LoadMapOrSave(from.toStdString());
    WriteBytes(to, BytesOf(EncodeSave(save.map, *save.state, &story)));
  }

  QTemporaryDir dir_;
  QStringList errors_;
  ErrorReporter previous_;
};

// The story opened in a fresh window goes back with the keys to the worlds the first window had,
// census included, and on from the start along the story; before any change the worlds are
// kestrava-sim's for the same map, seed and switch; the timeline's knob follows.
TEST_F(StoryTest, AnOpenedSaveGoesBackToTheWorldsItsGameHad) {
  std::map<std::int64_t, Seen> seen;
  PlayAndSave(Path("game.png"), seen);
  const MapOrSave saved = LoadMapOrSave(Path("game.png").toStdString());
  ASSERT_TRUE(saved.history);
  ASSERT_EQ(saved.history->marks.size(), 1u) << "the mark at generation 1,000";
  ASSERT_TRUE(std::any_of(saved.history->changes.begin(), saved.history->changes.end(),
                          [](const RecordedChange& c) {
                            return c.kind == WorldChange::Kind::Pixels && c.generation == 25;
                          }))
      << "the stroke is not in the story";

  auto form = ShownForm();
  form->OpenFile(Path("game.png"));
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  EXPECT_EQ(form->GameHistory().Start(), 0);
  EXPECT_EQ(form->GameHistory().End(), kLength);
  const int knobAtEnd = KnobRow(*form);
  EXPECT_GT(knobAtEnd, kTimelineArea.height() - 10);

  Press(*form, Qt::Key_Left);
  ASSERT_EQ(form->Generation(), kLength - 1);
  ExpectAsSeen(*form, seen, "one back");
  for (int i = 0; i < 6; ++i) Press(*form, Qt::Key_Left, Qt::ShiftModifier);
  ASSERT_EQ(form->Generation(), kLength - 601);
  ExpectAsSeen(*form, seen, "600 more back");
  const int knobBack = KnobRow(*form);
  EXPECT_LT(knobBack, knobAtEnd - 100) << "the knob did not move up the bar";
  EXPECT_TRUE(Control<TCheckBox>(*form, kFactionControls[2].checkBox.data())->isChecked())
      << "the box as it was then, ticked from 20 to 700";
  Press(*form, Qt::Key_Home);
  EXPECT_EQ(form->Generation(), 0);
  EXPECT_EQ(KnobRow(*form), 0);
  for (int i = 0; i < 15; ++i) Press(*form, Qt::Key_Right);
  ExpectAsSeen(*form, seen, "on from the start");

  // Before the box and the stroke, the world is kestrava-sim's.
  form->SaveTo(Path("at15.png"));
  QProcess sim;
  sim.start(QStringLiteral(KESTRAVA_SIM_EXE),
            {"--map", Path("map.bmp"), "--seed", QString::number(kSeed), "--double", "1",
             "--generations", "15", "--quiet", "--out", Path("sim15.png")});
  ASSERT_TRUE(sim.waitForFinished(30000));
  ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
  EXPECT_EQ(WithoutHistory(ReadBytes(Path("at15.png"))),
            WithoutHistory(ReadBytes(Path("sim15.png"))));

  for (int i = 0; i < 3; ++i) Press(*form, Qt::Key_Right, Qt::ShiftModifier);
  ExpectAsSeen(*form, seen, "across the box and the stroke");
  EXPECT_TRUE(Control<TCheckBox>(*form, kFactionControls[2].checkBox.data())->isChecked());
  // Forward along the story to its end: the save's own world, checked on the way.
  for (int i = 0; i < 9; ++i) Press(*form, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_FALSE(Control<TCheckBox>(*form, kFactionControls[2].checkBox.data())->isChecked());
  for (int i = 0; i < 15; ++i) Press(*form, Qt::Key_Right);
  EXPECT_EQ(form->Generation(), kLength);
  ExpectAsSeen(*form, seen, "at the end again");
  EXPECT_EQ(form->GameHistory().End(), kLength);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();

  // Saved again, the story is whole: it replays from the start to this save.
  form->SaveTo(Path("again.png"));
  QProcess replay;
  replay.start(QStringLiteral(KESTRAVA_SIM_EXE), {"--replay", Path("again.png"), "--quiet"});
  ASSERT_TRUE(replay.waitForFinished(30000));
  EXPECT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().toStdString();
}

// A world that undo or redo brings back keeps its story: an open undone, and an opened save's
// open undone and redone, can be gone back through as before.
TEST_F(StoryTest, UndoAndRedoOfAnOpenBringItsStoryBack) {
  std::map<std::int64_t, Seen> seen;
  auto form = ShownForm();
  RunState start;
  start.generator = kSeed;
  form->SetStartingWorld(FixtureMap(), start);
  auto* box3 = Control<TCheckBox>(*form, kFactionControls[2].checkBox.data());
  Remember(*form, seen);
  while (form->Generation() < 60) {
    if (form->Generation() == 20) box3->setChecked(true);
    Press(*form, Qt::Key_Space);
    Remember(*form, seen);
  }
  form->SaveTo(Path("game.png"));

  const auto expectWholeStory = [&](const char* how) {
    ASSERT_EQ(form->Generation(), 60) << how;
    // A world brought back whole has no census counted yet; its map and state are the game's.
    EXPECT_TRUE(form->Map() == seen.at(60).map) << how;
    EXPECT_EQ(form->GameWorld().State(), seen.at(60).state) << how;
    EXPECT_EQ(form->GameHistory().Start(), 0) << how;
    EXPECT_EQ(form->GameHistory().End(), 60) << how;
    Press(*form, Qt::Key_Home);
    ASSERT_EQ(form->Generation(), 0) << how;
    ExpectAsSeen(*form, seen, how);
    for (int i = 0; i < 30; ++i) Press(*form, Qt::Key_Right);
    ExpectAsSeen(*form, seen, how);
    EXPECT_TRUE(box3->isChecked()) << how;
    for (int i = 0; i < 30; ++i) Press(*form, Qt::Key_Right);
  };
  form->OpenFile(Path("map.bmp"));
  ASSERT_EQ(form->Generation(), 0);
  form->Undo();
  expectWholeStory("the open undone");

  form->OpenFile(Path("game.png"));
  form->Undo();
  form->Redo();
  expectWholeStory("an opened save's open redone");
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// A press on the timeline goes to the generation under it, as the keys do.
TEST_F(StoryTest, APressOnTheTimelineGoesToItsGeneration) {
  std::map<std::int64_t, Seen> seen;
  PlayAndSave(Path("game.png"), seen);
  auto form = ShownForm();
  form->OpenFile(Path("game.png"));
  auto* bar = form->findChild<TimelineBar*>(QStringLiteral("timeline"));
  ASSERT_NE(bar, nullptr);
  const int middle = kTimelineArea.height() / 2;
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, middle));
  EXPECT_EQ(form->Generation(), bar->GenerationAt(middle));
  EXPECT_NEAR(double(form->Generation()), kLength / 2.0, kLength / 50.0);
  ExpectAsSeen(*form, seen, "pressed");
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(4, middle));
  QTest::mouseMove(bar, QPoint(4, 0));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(4, 0));
  EXPECT_EQ(form->Generation(), 0);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// A story that cannot be read leaves the picture and state open, and the player is told why.
TEST_F(StoryTest, ADamagedOrNewerStoryOpensThePictureAndStateAndSaysWhy) {
  std::map<std::int64_t, Seen> seen;
  PlayAndSave(Path("game.png"), seen);
  const QByteArray good = ReadBytes(Path("game.png"));
  const auto chunks = ReadPngChunks(
      std::span(reinterpret_cast<const std::uint8_t*>(good.constData()), good.size()), "game");
  const auto story = std::find_if(chunks.begin(), chunks.end(),
                                  [](const PngChunk& c) { return c.type == kHistoryChunkType; });
  ASSERT_NE(story, chunks.end());
  const qsizetype data = static_cast<qsizetype>(story->offset) + 8;
  const qsizetype length = static_cast<qsizetype>(story->data.size());
  // The chunk's data changed, with its CRC made to fit or not.
  const auto changed = [&](qsizetype at, char value, bool fixCrc) {
    QByteArray bytes = good;
    bytes[data + at] = value;
    if (fixCrc) {
      const std::uint32_t crc = PngCrc(
          kHistoryChunkType,
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + data, length));
      for (int i = 0; i < 4; ++i) bytes[data + length + i] = char(crc >> (24 - 8 * i));
    }
    return bytes;
  };
  const struct {
    const char* name;
    QByteArray bytes;
    const char* said;
  } cases[] = {
      {"crc.png", changed(length / 2, char(good[data + length / 2] ^ 0x5A), false),
       "damaged (CRC)"},
      {"inside.png", changed(length - 6, char(good[data + length - 6] ^ 0x5A), true),
       "history is damaged"},
      {"newer.png", changed(0, 2, true), "newer than this program reads"},
  };
  for (const auto& c : cases) {
    WriteBytes(Path(c.name), c.bytes);
    auto form = ShownForm();
    errors_.clear();
    form->OpenFile(Path(c.name));
    ASSERT_EQ(errors_.size(), 1) << c.name;
    EXPECT_TRUE(errors_[0].contains(Path(c.name))) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains(QString::fromUtf8(c.said))) << errors_[0].toStdString();
    EXPECT_EQ(form->Generation(), kLength) << c.name;
    EXPECT_TRUE(form->Map() == seen.at(kLength).map) << c.name;
    EXPECT_EQ(form->GameWorld().State(), seen.at(kLength).state) << c.name;
    EXPECT_EQ(form->GameHistory().Start(), kLength) << "no story to go back through";
  }

  // kestrava-sim's game on its built-in map names that map, which is not this window's.
  QProcess sim;
  sim.start(QStringLiteral(KESTRAVA_SIM_EXE),
            {"--generations", "5", "--quiet", "--out", Path("builtin.png")});
  ASSERT_TRUE(sim.waitForFinished(30000));
  ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
  auto form = ShownForm();
  errors_.clear();
  form->OpenFile(Path("builtin.png"));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_TRUE(errors_[0].contains(Path("builtin.png"))) << errors_[0].toStdString();
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("別のビルド"))) << errors_[0].toStdString();
  EXPECT_EQ(form->Generation(), 5);
  EXPECT_EQ(form->GameHistory().Start(), 5);
}

// A story that does not lead to its save's world, found out at a mark on the way or at its end:
// the player is told, the story goes, the save's picture and state stay.
TEST_F(StoryTest, AStoryThatLeadsElsewhereIsDroppedWithAMessage) {
  std::map<std::int64_t, Seen> seen;
  PlayAndSave(Path("game.png"), seen);
  const SavedHistory told = *LoadMapOrSave(Path("game.png").toStdString()).history;
  SavedHistory badMark = told;
  badMark.marks.front().rasterCrc ^= 1;
  SavedHistory badEnd = told;  // a stroke after the last mark that the save does not show
  badEnd.changes.push_back({1100, WorldChange::Kind::Pixels, {}, {{1, 1, kMountain}}});
  const struct {
    const char* name;
    const SavedHistory& story;
    Qt::KeyboardModifiers back;  // 100 generations a press, or one
    const char* said;
  } cases[] = {
      {"mark.png", badMark, Qt::ShiftModifier, "1,000"},
      {"end.png", badEnd, Qt::NoModifier, "1,230"},
  };
  for (const auto& c : cases) {
    Retold(Path("game.png"), Path(c.name), c.story);
    auto form = ShownForm();
    errors_.clear();
    form->OpenFile(Path(c.name));
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
    // Back from the end, then on with → where the way back did not pass the fault.
    Press(*form, Qt::Key_Left, c.back);
    for (int i = 0; i < 2 && errors_.isEmpty(); ++i) Press(*form, Qt::Key_Right);
    ASSERT_EQ(errors_.size(), 1) << c.name;
    EXPECT_TRUE(errors_[0].contains(Path(c.name))) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains(QString::fromUtf8(c.said))) << errors_[0].toStdString();
    EXPECT_EQ(form->Generation(), kLength) << c.name;
    EXPECT_TRUE(form->Map() == seen.at(kLength).map) << c.name;
    EXPECT_EQ(form->GameHistory().Start(), kLength) << c.name;
  }
}

// A long story rebuilt from its start shows its progress, and a cancel leaves the world where it
// stood. The story need not be run to be written: the way back is cancelled long before its end.
TEST_F(StoryTest, ALongRebuildShowsProgressAndCancelKeepsTheWorld) {
  SavedHistory story;
  story.startMap = FixtureMap();
  story.startState = RunState{9, 0, 0, {}};
  WriteBytes(
      Path("long.png"),
      BytesOf(EncodeSave(FixtureMap(), RunState{9, 300000, 300000 % kCensusPeriod, {}}, &story)));
  auto form = ShownForm();
  form->OpenFile(Path("long.png"));
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  const Raster end = form->Map();
  // The rebuild serves events only once its box is up.
  QString label;
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (auto* progress = form->findChild<QProgressDialog*>("rebuildProgress")) {
      label = progress->labelText();
      progress->cancel();
      look.stop();
    }
  });
  look.start();
  Press(*form, Qt::Key_Left);
  look.stop();
  EXPECT_TRUE(label.contains(QStringLiteral("299,999"))) << label.toStdString();
  EXPECT_EQ(form->Generation(), 300000);
  EXPECT_TRUE(form->Map() == end);
  EXPECT_EQ(form->GameHistory().End(), 300000);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

}  // namespace
}  // namespace kestrava::window_test
