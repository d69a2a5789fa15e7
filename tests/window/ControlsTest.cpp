/*
 * Exercises the timer, check box, edit and form controls one at a time, then the error reporter
 * and the number format of the census. Signals are counted by spies, and timer ticks need a
 * running event loop, so the timer tests wait before they count. The reporter and the default
 * locale are shared by the whole process; the tests that change them save the old value first and
 * put it back at the end, so later tests start as before.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <string>

#include "CensusText.h"
#include "CheckBox.h"
#include "Edit.h"
#include "ErrorBox.h"
#include "Form.h"
#include "StoredLayout.h"
#include "Timer.h"

namespace {

// Runs the event loop for a while; QTest::qWait sleeps between its rounds, which would hide
// how often a 1 ms timer fires.
void RunEventsFor(int milliseconds) {
  QEventLoop loop;
  // The precise shot ends the loop close to the asked time; until then exec handles each event as
  // it comes.
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(TimerTest, TicksOnlyWhileEnabledWithAPositiveInterval) {
  TTimer timer;
  QSignalSpy ticks(&timer, &TTimer::OnTimer);
  // Disabled before the interval is set, so the wait runs with a positive interval and the timer
  // off.
  timer.SetEnabled(false);
  timer.SetInterval(1);
  QTest::qWait(30);
  EXPECT_EQ(ticks.count(), 0);

  timer.SetEnabled(true);
  EXPECT_TRUE(ticks.wait(1000));
  // An interval of zero stops the timer but leaves it enabled: setting 1 again starts it with no
  // further SetEnabled.
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Running());
  timer.SetInterval(1);
  EXPECT_TRUE(timer.Running());

  timer.SetEnabled(false);
  // Counted after disabling, so ticks from the enabled time are not held against it.
  const auto before = ticks.count();
  QTest::qWait(30);
  EXPECT_EQ(ticks.count(), before);
}

TEST(TimerTest, OneMillisecondIntervalTicksManyTimesASecond) {
  TTimer timer;
  timer.SetInterval(1);
  QSignalSpy ticks(&timer, &TTimer::OnTimer);
  QElapsedTimer clock;
  clock.start();
  RunEventsFor(200);
  // The rate uses the measured time, not the 200 ms asked for; at 200 ms the limit of 300 a second
  // means more than 60 ticks.
  const double perSecond = ticks.count() * 1000.0 / clock.elapsed();
  EXPECT_GT(perSecond, 300) << ticks.count() << " ticks in " << clock.elapsed() << " ms";
}

TEST(CheckBoxTest, OnClickFollowsTheUserNotTheCode) {
  TCheckBox box;
  box.SetCaption(QStringLiteral("ケルダン"));
  box.resize(89, 17);
  QSignalSpy clicks(&box, &TCheckBox::OnClick);
  box.SetChecked(true);
  EXPECT_EQ(clicks.count(), 0);
  // The box is checked from code by now, so this click unchecks it and raises the one signal.
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(box.Checked());
}

TEST(PackedColourTest, PlainColoursSetThePaletteSystemColoursLeaveIt) {
  TEdit edit;
  const QColor styleBase = edit.palette().color(QPalette::Base);
  edit.SetColor(0x10A5D6E6);  // high byte set: a system colour code
  EXPECT_EQ(edit.palette().color(QPalette::Base), styleBase);
  edit.SetColor(kestrava::window_test::kParchmentStored);
  EXPECT_EQ(edit.palette().color(QPalette::Base), kestrava::window_test::kParchment);
  edit.SetFontColor(0xFFFFFF);
  EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::white));

  TCheckBox box;
  box.SetColor(kestrava::window_test::kParchmentStored);
  EXPECT_EQ(box.palette().color(QPalette::Window), kestrava::window_test::kParchment);
  // Qt does not paint a child widget's Window colour by itself, so the palette entry alone would
  // not show.
  EXPECT_TRUE(box.autoFillBackground());
}

TEST(FormTest, TabOrderAndFirstFocusFollowTabOrderNotCreationOrder) {
  TForm form;
  auto* third = new TEdit(&form);
  auto* first = new TEdit(&form);
  auto* second = new TCheckBox(&form);
  new TEdit(&form);  // no TabOrder: not a tab stop
  third->SetTabOrder(2);
  first->SetTabOrder(0);
  second->SetTabOrder(1);
  QSignalSpy activations(&form, &TForm::OnActivate);
  // DoCreate builds the focus chain from the numbers, so they are set before it. Creation order
  // here is 2, 0, 1.
  form.DoCreate();
  EXPECT_EQ(form.TabStops(), (QList<QWidget*>{first, second, third}));
  EXPECT_EQ(first->nextInFocusChain(), second);
  EXPECT_EQ(second->nextInFocusChain(), third);

  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(QApplication::focusWidget(), first);
  EXPECT_GE(activations.count(), 1);
}

TEST(FormTest, OpensCentredOnItsScreen) {
  TForm form;
  // Without a frame, geometry() is the whole window, so its centre can be compared with the
  // screen's.
  form.setWindowFlag(Qt::FramelessWindowHint);
  form.setFixedSize(300, 200);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QRect screen = form.screen()->geometry();
  EXPECT_EQ(form.geometry().center(), screen.center()) << screen.width() << "x" << screen.height();
}

TEST(ErrorBoxTest, HandlerFailuresReachTheReporterAndGoNoFurther) {
  QStringList reported;
  const auto previous =
      kestrava::SetErrorReporter([&](const QString& message) { reported << message; });
  // A standard exception is reported with its own text. The thrown int has none but must still
  // give some message, and the handler that succeeds adds nothing, hence two reports.
  kestrava::RunHandler([] { throw std::runtime_error("CreateRectRgnに失敗しました"); });
  kestrava::RunHandler([] { throw 42; });
  kestrava::RunHandler([] {});
  kestrava::SetErrorReporter(previous);
  ASSERT_EQ(reported.size(), 2);
  EXPECT_EQ(reported[0], QStringLiteral("CreateRectRgnに失敗しました"));
  EXPECT_FALSE(reported[1].isEmpty());
}

TEST(CensusTextTest, UsesTheLocaleSeparatorButNotItsDigitsOrGrouping) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(kestrava::CensusText(12345), QStringLiteral("12.345"));
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));  // a narrow no-break space
  // Written as a subtraction because 2147483648 does not fit an int; the smallest value also has
  // no positive counterpart in an int.
  EXPECT_EQ(kestrava::CensusText(-2147483647 - 1), QStringLiteral("-2\u202f147\u202f483\u202f648"));
  QLocale::setDefault(QLocale(QLocale::Hindi, QLocale::India));  // would group 1,00,000
  EXPECT_EQ(kestrava::CensusText(100000), QStringLiteral("100,000"));
  QLocale::setDefault(QLocale::c());  // C omits separators by default; "#,##0" still groups
  EXPECT_EQ(kestrava::CensusText(1000), QStringLiteral("1,000"));
  QLocale::setDefault(saved);
}

}  // namespace
