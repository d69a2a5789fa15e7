/*
 * Drives TForm1 over a small stored description and checks its generation loop: first activation,
 * timer ticks, start and stop, failures, dragging and exit. Suite set-up stores the descriptions
 * before a form is created; the tests then work the form through its named child controls and read
 * back the GenerationDone count, the map and the collected error messages. Expected maps come from
 * sweeping a copy of the form's map with a copy of its random source, so those copies must be
 * taken before the form runs the generation under test.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Bmp.h"
#include "CensusText.h"
#include "ComponentReader.h"
#include "ErrorBox.h"
#include "FactionControls.h"
#include "Form1Factory.h"
#include "FormFixture.h"
#include "StoredLayout.h"
#include "Sweep.h"
#include "WindowGeometry.h"

// The same window over a map that is no picture at all.
class TForm1BadMap : public TForm1 {
  Q_OBJECT
 public:
  // Q_INVOKABLE makes the constructor reachable through QMetaObject::newInstance. The class
  // differs from TForm1 by its name alone, which is the key its own description is stored under.
  Q_INVOKABLE explicit TForm1BadMap(QWidget* parent = nullptr) : TForm1(parent) {}
};

namespace kestrava::window_test {
namespace {

// Collects reported errors in errors_ so that tests can count them. A form lives in the test body,
// so it is gone before TearDown puts the previous reporter back.
class Form1Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterFixtureDescription("TForm1", BytesOf(WriteBmp(FixtureMap())));
    RegisterComponentClass<TForm1BadMap>();
    // The text becomes the content of the map file, so the description itself is written normally
    // and the failure comes when the form loads the map.
    RegisterFixtureDescription("TForm1BadMap", "not a picture");
  }

  void SetUp() override {
    // The reporter captures this fixture, so it must be taken out again in TearDown before errors_
    // goes away.
    previousReporter_ = SetErrorReporter([this](const QString& m) { errors_ << m; });
  }
  void TearDown() override { SetErrorReporter(previousReporter_); }

  // Created and shown; the first activation has run its generation.
  std::unique_ptr<TForm1> ShownForm() {
    auto form = CreateForm1();
    // The spy is connected before the form is shown, because showing it runs the first generation
    // and a later spy would count one too few.
    generations_ = std::make_unique<QSignalSpy>(form.get(), &TForm1::GenerationDone);
    Show(*form);
    return form;
  }

  static void Show(TForm1& form) {
    form.show();
    form.activateWindow();
    // The wait also processes events, so the activation handler has run by the time this returns.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  // Runs generations through the timer handler, as ticks do.
  static void Tick(TForm1& form, int times) {
    // The handler is called directly, without the event loop. With the timer stopped, the number
    // of attempted generations is therefore exactly `times`.
    for (int i = 0; i < times; ++i) form.Timer1Timer();
  }

  static void Click(TForm1& form, const char* image) {
    QTest::mouseClick(Control<QWidget>(form, image), Qt::LeftButton, {}, QPoint(10, 8));
  }

  static QString CensusOf(TForm1& form, int faction) {
    // Factions count from 1 and the table from 0. The name is passed as a C string, so the table
    // entry must end in a null character.
    return Control<TEdit>(form, kFactionControls[faction - 1].censusBox.data())->text();
  }

  QStringList errors_;
  std::unique_ptr<QSignalSpy> generations_;
  ErrorReporter previousReporter_;
};

TEST_F(Form1Test, FirstActivationRunsOneGenerationAndPaintsTheMap) {
  auto form = ShownForm();
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  EXPECT_TRUE(form->Activated());
  EXPECT_EQ(generations_->count(), 1);
  EXPECT_EQ(form->GenCount(), 1);
  EXPECT_FALSE(Control<TTimer>(*form, "Timer1")->Running());
  EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(*form, "Edit2"));

  const Raster& map = form->Map();
  // Fatal on a mismatch, since the points below are read with the fixture map's 60 x 40 size in
  // mind.
  ASSERT_EQ(map.Width(), 60);
  // Two opposite corners of the sea, the wanderer's starting pixel, and land between the strips of
  // factions 1 (row 7) and 5 (row 11).
  for (const auto& [x, y] : {std::pair{0, 0}, {59, 39}, {30, 20}, {17, 9}}) {
    EXPECT_EQ(SkinPixel(*form, kMapOrigin.x() + x, kMapOrigin.y() + y), map.Pixel(x, y))
        << x << "," << y;
  }
  EXPECT_EQ(SkinPixel(*form, kMapOrigin.x() - 1, kMapOrigin.y() - 1),
            (Rgb{static_cast<std::uint8_t>(kParchment.red()),
                 static_cast<std::uint8_t>(kParchment.green()),
                 static_cast<std::uint8_t>(kParchment.blue())}));  // outside the map: the skin
  for (int k = 1; k <= kFactionCount; ++k) EXPECT_EQ(CensusOf(*form, k), "") << k;

  // Switching away and back does not run another generation.
  QWidget other;
  Show(static_cast<TForm1&>(*form));  // already active: no change
  other.show();
  other.activateWindow();
  // The form has to lose activation first; otherwise showing it again would raise no new
  // activation and the last check would prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  Show(*form);
  EXPECT_EQ(generations_->count(), 1);
}

// Start-up is generation 1 and leaves GenCount at 1. Nine ticks bring it to 10, and the eleventh
// generation shows the census and sets it back to 0. Ten more ticks count up to 10 again, so the
// next census comes at generation 22.
TEST_F(Form1Test, CensusIsShownEveryEleventhGenerationFromStartUp) {
  auto form = ShownForm();
  Tick(*form, 9);  // generations 2 to 10
  for (int k = 1; k <= kFactionCount; ++k) ASSERT_EQ(CensusOf(*form, k), "") << k;

  for (const int shownAt : {11, 22}) {
    if (shownAt == 22) {
      Tick(*form, 10);  // 12 to 21 keep the texts of generation 11
      EXPECT_EQ(form->GenCount(), 10);
    }
    // Map and random source are copied before the tick. Sweeping the copies with default switches,
    // matching the unticked boxes, must give the form's next map and census exactly.
    Raster expectedMap = form->Map();
    RandomSource expectedRandom = form->Generator();
    const Census expected =
        MakeSweeper(SweepKind::Plain)->Sweep(expectedMap, expectedRandom, Switches{});
    const QString before = CensusOf(*form, 1);
    Tick(*form, 1);
    EXPECT_EQ(form->GenCount(), 0);
    EXPECT_EQ(form->Map(), expectedMap);
    for (int k = 1; k <= kFactionCount; ++k) {
      EXPECT_EQ(CensusOf(*form, k), CensusText(expected[k - 1])) << "faction " << k;
    }
    // On the second pass the text read before the tick is the one left from generation 11. A null
    // and an empty QString compare equal, so this demands real text.
    if (shownAt == 22) {
      EXPECT_NE(before, QString());
    }
  }
  // 1 at start-up, 9 ticks, 1 for the first census, 10 more ticks and 1 for the second: 22.
  EXPECT_EQ(generations_->count(), 22);
  EXPECT_NE(CensusOf(*form, 14), "0");
  EXPECT_EQ(Control<TEdit>(*form, "Edit7")->palette().color(QPalette::Text), QColor(Qt::white));
}

TEST_F(Form1Test, StartWhileRunningOnlyClearsBusyAndStopWhileIdleDoesNothing) {
  auto form = ShownForm();
  TTimer* timer = Control<TTimer>(*form, "Timer1");
  const Raster idleMap = form->Map();
  Click(*form, "Image3");
  // At a timer interval of 1 ms, 20 ms would be enough for generations to show up if the stop
  // click had started anything.
  QTest::qWait(20);
  EXPECT_FALSE(timer->Running());
  EXPECT_EQ(form->Map(), idleMap);
  EXPECT_EQ(generations_->count(), 1);

  Click(*form, "Image2");
  EXPECT_TRUE(timer->Running());
  ASSERT_TRUE(QTest::qWaitFor([&] { return generations_->count() >= 5; }, 2000));
  Click(*form, "Image2");
  EXPECT_TRUE(timer->Running());
  EXPECT_FALSE(form->Busy());
  // The count is taken after the second start click, so the wait below shows that the run goes on
  // and was not merely left marked as running.
  const auto running = generations_->count();
  ASSERT_TRUE(QTest::qWaitFor([&] { return generations_->count() > running; }, 2000));

  Click(*form, "Image3");
  EXPECT_FALSE(timer->Running());
  const auto stopped = generations_->count();
  const Raster stoppedMap = form->Map();
  QTest::qWait(30);
  EXPECT_EQ(generations_->count(), stopped);
  EXPECT_EQ(form->Map(), stoppedMap);
  EXPECT_TRUE(errors_.isEmpty());
}

// Clicks are handled between generations: the generation after the click has the switch on.
TEST_F(Form1Test, CheckBoxClickedDuringARunTakesEffectFromTheNextGeneration) {
  auto form = ShownForm();
  auto* box = Control<TCheckBox>(*form, "CheckBox1");  // faction 1's double move
  Raster before;
  RandomSource randomBefore;
  qsizetype clickedAfter = -1;
  Click(*form, "Image2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return generations_->count() >= 3; }, 2000));
  // Map, random source and count are read with no event processing between them, so they describe
  // the same generation.
  before = form->Map();
  randomBefore = form->Generator();
  clickedAfter = generations_->count();
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 8));
  ASSERT_TRUE(box->isChecked());
  // Stop right after the next generation, so the map shows exactly that one.
  QObject::connect(form.get(), &TForm1::GenerationDone, form.get(), [&] { form->Image3Click(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return generations_->count() > clickedAfter; }, 2000));
  // Exactly one generation may have passed. With two, the single sweep computed below would lag
  // behind the form's map.
  ASSERT_EQ(generations_->count(), clickedAfter + 1);

  Switches on;
  on.doubleMove[0] = true;
  Raster withDouble = before;
  RandomSource random = randomBefore;
  MakeSweeper(SweepKind::Plain)->Sweep(withDouble, random, on);
  Raster withoutDouble = before;
  // The source goes back to its state before the first sweep, so the two results can differ
  // through the switch alone.
  random = randomBefore;
  MakeSweeper(SweepKind::Plain)->Sweep(withoutDouble, random, Switches{});
  // If both sweeps gave the same map, the final comparison would pass even with the click ignored.
  ASSERT_NE(withDouble, withoutDouble) << "the fixture cannot tell the switch";
  EXPECT_EQ(form->Map(), withDouble);
}

TEST_F(Form1Test, FailedGenerationLeavesBusySetUntilStart) {
  auto form = ShownForm();
  TTimer* timer = Control<TTimer>(*form, "Timer1");
  Click(*form, "Image2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return generations_->count() >= 2; }, 2000));
  delete Control<TCheckBox>(*form, "CheckBox5");  // the switches can no longer be read

  ASSERT_TRUE(QTest::qWaitFor([&] { return !errors_.isEmpty(); }, 2000));
  EXPECT_TRUE(errors_.front().contains("CheckBox5")) << errors_.front().toStdString();
  EXPECT_TRUE(form->Busy());
  // The timer keeps firing, but the busy flag turns its ticks away. Without that, each tick would
  // report the missing check box again and the error count would climb past 1.
  const auto frozen = generations_->count();
  QTest::qWait(30);  // many ticks, each returning at once
  EXPECT_TRUE(timer->Running());
  EXPECT_EQ(errors_.size(), 1);
  EXPECT_EQ(generations_->count(), frozen);

  Click(*form, "Image2");  // clears FBusy: the next tick tries again
  EXPECT_FALSE(form->Busy());
  ASSERT_TRUE(QTest::qWaitFor([&] { return errors_.size() == 2; }, 2000));
  EXPECT_TRUE(form->Busy());
  // Stops the timer, which is still running although the second attempt failed too.
  Click(*form, "Image3");
}

TEST_F(Form1Test, FailedFirstGenerationRunsAgainOnTheNextActivation) {
  // ShownForm cannot be used here: the check box has to be gone before the first activation. The
  // generation spy therefore stays null in this test.
  auto form = CreateForm1();
  delete Control<TCheckBox>(*form, "CheckBox21");
  Show(*form);
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_TRUE(errors_.front().contains("CheckBox21"));
  // A failed first generation leaves the form not activated, which is why the second activation
  // below tries again and reports a second error.
  EXPECT_FALSE(form->Activated());

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  Show(*form);
  EXPECT_EQ(errors_.size(), 2);
  EXPECT_FALSE(form->Activated());
}

TEST_F(Form1Test, MapThatFailsToLoadLeavesAnEmptyMapAndZeroCensus) {
  // Built step by step because this test needs the derived class. Reading the description and
  // DoCreate come before showing, and the load error is expected by then.
  auto form = std::make_unique<TForm1BadMap>();
  ReadWindowDescription(*form);
  form->DoCreate();
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_TRUE(errors_.front().contains("ResData1")) << errors_.front().toStdString();
  EXPECT_TRUE(form->Map().Empty());
  Show(*form);
  EXPECT_TRUE(form->Activated());
  // Activation ran generation 1, so ten ticks reach the eleventh, where the census is shown. An
  // empty map counts 0 for each faction and adds no error.
  Tick(*form, 10);
  for (int k = 1; k <= kFactionCount; ++k) EXPECT_EQ(CensusOf(*form, k), "0") << k;
  EXPECT_EQ(errors_.size(), 1);
}

TEST_F(Form1Test, LeftPressOnTheSkinMovesTheWindowRightPressAndControlsDoNot) {
  auto form = ShownForm();
  QWidget* skin = Control<QWidget>(*form, "FormRgn1");
  const QPoint start = form->pos();

  QTest::mousePress(skin, Qt::RightButton, {}, QPoint(200, 200));
  QTest::mouseMove(skin, QPoint(260, 230));
  QTest::mouseRelease(skin, Qt::RightButton, {}, QPoint(260, 230));
  EXPECT_EQ(form->pos(), start);

  QWidget* box = Control<QWidget>(*form, "CheckBox3");
  // A press on a check box belongs to that control, so moving 30 pixels right from there must not
  // drag the window.
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(40, 8));
  QTest::mouseMove(box, QPoint(70, 12));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(70, 12));
  EXPECT_EQ(form->pos(), start);

  // Offscreen there is no window manager: the window follows the mouse itself.
  QTest::mousePress(skin, Qt::LeftButton, {}, QPoint(100, 100));  // on the map
  QTest::mouseMove(skin, QPoint(150, 120));
  EXPECT_EQ(form->pos(), start + QPoint(50, 20));
  QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(150, 120));
  // The button is up by now, so this move must leave the window where the drag put it.
  QTest::mouseMove(skin, QPoint(20, 20));
  EXPECT_EQ(form->pos(), start + QPoint(50, 20));
}

TEST_F(Form1Test, ExitAndTheCloseCommandEndTheLoopWithStatusZero) {
  for (const bool viaClose : {false, true}) {
    auto form = ShownForm();
    Click(*form, "Image2");
    // Fires inside exec() below, while the generation timer runs. The captured locals outlive it
    // because exec() returns within the same loop pass.
    QTimer::singleShot(10, form.get(), [&] {
      if (viaClose) {
        form->close();
      } else {
        Click(*form, "Image1");
      }
    });
    QTimer watchdog;
    // If neither way ends the loop, this does after 5 seconds with status 99, so the test fails
    // instead of hanging.
    watchdog.callOnTimeout([] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0) << (viaClose ? "close" : "exit");
    EXPECT_FALSE(Control<TTimer>(*form, "Timer1")->Running());
  }
}

}  // namespace
}  // namespace kestrava::window_test

#include "Form1Test.moc"
