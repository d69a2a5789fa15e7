// "Export a recording...": the window's story written as an animated GIF, the same file
// kestrava-sim --replay writes of the window's save, while the world shown and its run stay as
// they are; a cancel or a failure leaves no file and names it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Bmp.h"
#include "DecodedGif.h"
#include "ErrorBox.h"
#include "FactionControls.h"
#include "Form1Factory.h"
#include "FormFixture.h"
#include "GifWriter.h"
#include "SaveFile.h"
#include "WindowGeometry.h"

namespace kestrava::window_test {
namespace {

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct SimRun {
  int exitCode = -1;
  QString err;
};

class RecordingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterFixtureDescription("TForm1", BytesOf(WriteBmp(FixtureMap())));
  }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = SetErrorReporter([this](const QString& m) { errors_ << m; });
  }
  void TearDown() override { SetErrorReporter(previous_); }

  QString Path(const char* name) const { return QDir(dir_.path()).filePath(name); }
  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

  // Shown on `map` from seed 77 with faction 1 moving twice; the first generation has run.
  static std::unique_ptr<TForm1> Shown(const Raster& map) {
    auto form = CreateForm1();
    RunState start;
    start.generator = 77;
    start.switches.doubleMove[0] = true;
    form->SetStartingWorld(map, start);
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
  }

  static void Key(TForm1& form, int key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &form, Qt::Key(key));
  }
  static QWidget* Skin(TForm1& form) { return Control<QWidget>(form, "FormRgn1"); }
  static TCheckBox* Box(TForm1& form, int faction) {
    return Control<TCheckBox>(form, kFactionControls[faction - 1].checkBox.data());
  }

  // Exports and waits for the export to end.
  void Export(TForm1& form, const QString& path, RecordingChoice choice) {
    form.ExportRecording(path, choice);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.ExportingRecording(); }, 60000));
  }

  static SimRun Sim(const QStringList& args) {
    QProcess sim;
    sim.start(QStringLiteral(KESTRAVA_SIM_EXE), args);
    EXPECT_TRUE(sim.waitForFinished(60000));
    return {sim.exitCode(), QString::fromUtf8(sim.readAllStandardError())};
  }

  QTemporaryDir dir_;
  QStringList errors_;
  ErrorReporter previous_;
};

// Switches ticked on the way, a stroke in a colour the map lacks (it joins the palette), the
// story gone back a few generations and the favouritism ticked there: the window's GIF is the
// simulator's replay of the window's save, byte for byte; its last frame is what the skin
// shows; the world shown is as it was.
TEST_F(RecordingTest, TheWindowsGifIsTheSimulatorsReplayOfItsSaveToTheByte) {
  auto form = Shown(FixtureMap());
  for (int i = 0; i < 12; ++i) Key(*form, Qt::Key_Space);
  Box(*form, 3)->setChecked(true);
  for (int i = 0; i < 8; ++i) Key(*form, Qt::Key_Space);
  Key(*form, Qt::Key_B);
  QTest::mouseClick(Control<QWidget>(*form, kFactionControls[7].censusBox.data()), Qt::LeftButton);
  const QPoint from = kMapOrigin + QPoint(8, 30), to = kMapOrigin + QPoint(40, 33);
  QTest::mousePress(Skin(*form), Qt::LeftButton, {}, from);
  QTest::mouseMove(Skin(*form), to);
  QTest::mouseRelease(Skin(*form), Qt::LeftButton, {}, to);
  Key(*form, Qt::Key_B);
  for (int i = 0; i < 30; ++i) Key(*form, Qt::Key_Space);
  for (int i = 0; i < 4; ++i) Key(*form, Qt::Key_Left);
  ASSERT_EQ(form->Generation(), 47);
  Control<TCheckBox>(*form, "CheckBox21")->setChecked(true);
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  const Raster shownMap = form->Map();
  const RunState shownState = form->GameWorld().State();
  const std::int64_t historyEnd = form->GameHistory().End();

  Export(*form, Path("window.gif"), {7, 2});
  form->SaveTo(Path("window.png"));
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  const SimRun sim = Sim({"--replay", Path("window.png"), "--gif", Path("sim.gif"), "--every", "7",
                          "--gif-scale", "2", "--quiet"});
  ASSERT_EQ(sim.exitCode, 0) << sim.err.toStdString();
  const QByteArray windowGif = ReadBytes(Path("window.gif"));
  ASSERT_FALSE(windowGif.isEmpty());
  EXPECT_TRUE(windowGif == ReadBytes(Path("sim.gif")));

  const DecodedGif gif = DecodeGif(Path("window.gif").toStdString());
  EXPECT_EQ(gif.frames.size(), std::size_t(GifWriter::FrameCount(0, 47, 7)));
  const Raster last = Unscaled(gif.frames.back(), 2);
  ASSERT_EQ(last.Width(), shownMap.Width());
  const QImage skin = Skin(*form)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int differ = 0;
  for (int y = 0; y < last.Height(); ++y) {
    for (int x = 0; x < last.Width(); ++x) {
      const Rgb c = last.Pixel(x, y);
      differ += skin.pixel(kMapOrigin + QPoint(x, y)) != qRgb(c.r, c.g, c.b);
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_TRUE(form->Map() == shownMap);
  EXPECT_EQ(form->GameWorld().State(), shownState);
  EXPECT_EQ(form->GameHistory().End(), historyEnd);
}

// Through the menu: the spacing and the scale asked, then the file; the menu speaks Japanese.
TEST_F(RecordingTest, TheMenuAsksForSpacingScaleAndFile) {
  auto form = Shown(FixtureMap());
  for (int i = 0; i < 20; ++i) Key(*form, Qt::Key_Space);
  QAction* action = form->Action(QStringLiteral("actionExportRecording"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QStringLiteral("録画を書き出す..."));
  QString size;
  QTimer::singleShot(0, form.get(), [&] {
    QWidget* choice = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (choice = QApplication::activeModalWidget()) != nullptr; }, 5000));
    ASSERT_EQ(choice->objectName(), QStringLiteral("recordingChoice"));
    auto* every = choice->findChild<QSpinBox*>(QStringLiteral("recordingEvery"));
    EXPECT_EQ(every->value(), 11);
    every->setValue(4);
    choice->findChild<QComboBox*>(QStringLiteral("recordingScale"))->setCurrentIndex(2);
    size = choice->findChild<QLabel*>(QStringLiteral("recordingSize"))->text();
    QTimer::singleShot(0, form.get(), [&] {
      QFileDialog* files = nullptr;
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return (files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); },
          5000));
      files->setDirectory(dir_.path());
      files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("menu");
      static_cast<QDialog*>(files)->done(QDialog::Accepted);
    });
    static_cast<QDialog*>(choice)->accept();
  });
  action->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->ExportingRecording(); }, 30000));
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  // 0, 4, ..., 20 and the last, 21.
  EXPECT_EQ(size, QStringLiteral("7 コマ（180 × 120 ピクセル）"));
  const DecodedGif gif = DecodeGif(Path("menu.gif").toStdString());
  EXPECT_EQ(gif.frames.size(), 7u);
  EXPECT_TRUE(Unscaled(gif.frames.back(), 3) == form->Map());
}

// A long export on the shipped map, cancelled from its progress dialog while the window runs
// on: no file, no temporary left, the run went on, and the file is named.
TEST_F(RecordingTest, CancelLeavesNoFileAndTheRunGoesOn) {
  auto form = Shown(LoadMapOrSave(KESTRAVA_MAP_BMP).map);
  form->SetFullSpeed(true);
  Key(*form, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Generation() >= 300; }, 30000));
  const QStringList before = Files();
  form->ExportRecording(Path("long.gif"), {1, 3});
  const std::int64_t exportedAt = form->Generation();
  QProgressDialog* progress = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        progress = form->findChild<QProgressDialog*>(QStringLiteral("recordingProgress"));
        return progress != nullptr && progress->isVisible();
      },
      10000));
  ASSERT_TRUE(form->ExportingRecording());
  EXPECT_GT(form->Generation(), exportedAt);
  // One export at a time: a second is refused, naming its file, and the first goes on.
  form->ExportRecording(Path("second.gif"), {});
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_TRUE(errors_.takeFirst().startsWith(Path("second.gif") + ": "));
  ASSERT_TRUE(form->ExportingRecording());
  QPushButton* cancel = progress->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->ExportingRecording(); }, 10000));
  Key(*form, Qt::Key_Return);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  EXPECT_EQ(Files(), before);
  auto* said = form->findChild<QMessageBox*>(QStringLiteral("recordingCancelled"));
  ASSERT_NE(said, nullptr);
  EXPECT_TRUE(said->text().startsWith(Path("long.gif") + ": ")) << said->text().toStdString();
  said->close();
}

// Refusals name the file and leave none: a folder that is not there, a folder as the file,
// and a map of more colours than a GIF holds, refused as the simulator refuses it.
TEST_F(RecordingTest, RefusalsNameTheFileAndLeaveNone) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.gif"));
  auto form = Shown(FixtureMap());
  for (const char* name : {"missing/a.gif", "folder.gif"}) {
    errors_.clear();
    Export(*form, Path(name), {});
    ASSERT_EQ(errors_.size(), 1) << name;
    EXPECT_TRUE(errors_.front().startsWith(Path(name) + ": ")) << errors_.front().toStdString();
  }

  const Raster many = ManyColours(FixtureMap(), 257 - ColoursIn(FixtureMap()));
  ASSERT_EQ(ColoursIn(many), 257);
  auto colourful = Shown(many);
  errors_.clear();
  Export(*colourful, Path("colours.gif"), {});
  colourful->SaveTo(Path("colours.png"));
  ASSERT_EQ(errors_.size(), 1);
  const SimRun sim = Sim({"--replay", Path("colours.png"), "--gif", Path("colours.gif")});
  EXPECT_EQ(sim.exitCode, 1);
  EXPECT_EQ(QStringLiteral("kestrava-sim: ") + errors_.front() + "\n", sim.err);
  EXPECT_TRUE(errors_.front().contains("257 colours")) << errors_.front().toStdString();
  EXPECT_EQ(Files(), QStringList{"colours.png"});
}

}  // namespace
}  // namespace kestrava::window_test
