// Form1 as the embedded description builds it: places, sizes, colours and settings of the
// controls, on the offscreen platform.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QTest>
#include <memory>

#include "ErrorBox.h"
#include "FactionControls.h"
#include "Form1Factory.h"
#include "Image.h"
#include "JapaneseFont.h"
#include "PixelLook.h"
#include "StoredLayout.h"
#include "WindowGeometry.h"

namespace kestrava {
namespace {

using window_test::DominantColour;
using window_test::NearWhitePixels;

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetErrorReporter([this](const QString& m) { errors_ << m; });
    form_ = CreateForm1();
  }
  void TearDown() override { SetErrorReporter(previous_); }

  template <class T>
  T* Control(std::string_view name) {
    return form_->findChild<T*>(QString::fromUtf8(name.data(), qsizetype(name.size())));
  }

  std::unique_ptr<TForm1> form_;
  QStringList errors_;
  ErrorReporter previous_;
};

TEST_F(LayoutTest, WindowIsFramelessFixedAndTitled) {
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  EXPECT_EQ(form_->size(), kSkinSize);
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  EXPECT_TRUE(form_->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form_->windowTitle(), "Kestrava");
  EXPECT_EQ(form_->font().pixelSize(), 12);
  EXPECT_EQ(form_->Map().Width(), kMapWidth);
  EXPECT_EQ(form_->Map().Height(), kMapHeight);
  auto* timer = Control<TTimer>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), 1);
  EXPECT_FALSE(timer->Running());
}

// The description names a Windows font for every control; a stand-in takes its place, the
// same face the simulator's charts draw their captions in.
TEST_F(LayoutTest, ControlsAndChartsShareTheJapaneseFace) {
  const std::string charts = JapaneseFamily().toStdString();
  if (charts.empty()) GTEST_SKIP() << "no Japanese gothic font is installed";
  EXPECT_EQ(QFontInfo(form_->font()).family().toStdString(), charts);
  for (const char* name : {"Edit2", "CheckBox1", "CheckBox21"}) {
    auto* control = Control<QWidget>(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(QFontInfo(control->font()).family().toStdString(), charts) << name;
  }
}

TEST_F(LayoutTest, FactionPanelRowsFollowTheFactionTable) {
  for (const Faction& faction : kFactions) {
    auto* box = Control<TCheckBox>(kFactionControls[faction.number - 1].checkBox);
    auto* census = Control<TEdit>(kFactionControls[faction.number - 1].censusBox);
    ASSERT_NE(box, nullptr) << faction.number;
    ASSERT_NE(census, nullptr) << faction.number;
    EXPECT_EQ(box->geometry(), window_test::DoubleMoveBox(faction.number)) << faction.number;
    EXPECT_EQ(box->text(), QString::fromUtf8(faction.caption.data(), faction.caption.size()));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->palette().color(QPalette::Window), window_test::kParchment);
    EXPECT_EQ(census->geometry(), window_test::CensusBox(faction.number)) << faction.number;
    EXPECT_TRUE(census->isReadOnly());
    EXPECT_EQ(census->palette().color(QPalette::Base),
              QColor(faction.colour.r, faction.colour.g, faction.colour.b));
    EXPECT_EQ(census->palette().color(QPalette::Text) == QColor(Qt::white), faction.number == 14);
    EXPECT_TRUE(census->text().isEmpty());
  }
  auto* favour = Control<TCheckBox>("CheckBox21");
  ASSERT_NE(favour, nullptr);
  EXPECT_EQ(favour->geometry(), window_test::kFavourBox);
  EXPECT_EQ(favour->text(), QStringLiteral("ケルダン王がケルダンにえこひいきする"));
}

TEST_F(LayoutTest, PictureButtonsCarryTheOnlyToolTips) {
  const struct {
    const char* name;
    QRect geometry;
    const char* tip;
  } buttons[] = {{"Image1", window_test::kExitButton, "終了"},
                 {"Image2", window_test::kStartButton, "開始"},
                 {"Image3", window_test::kStopButton, "停止"}};
  for (const auto& b : buttons) {
    auto* image = Control<TImage>(b.name);
    ASSERT_NE(image, nullptr) << b.name;
    EXPECT_EQ(image->geometry(), b.geometry) << b.name;
    EXPECT_EQ(image->toolTip(), QString::fromUtf8(b.tip)) << b.name;
  }
  int withTips = 0;
  for (QWidget* child : form_->findChildren<QWidget*>()) withTips += !child->toolTip().isEmpty();
  EXPECT_EQ(withTips, 3);
  EXPECT_EQ(Control<TFormRgn>("FormRgn1")->geometry(), QRect(QPoint(0, 0), kSkinSize));
}

TEST_F(LayoutTest, TabOrderStartsAtEdit2AndEndsAtCheckBox21) {
  QStringList order;
  for (QWidget* stop : form_->TabStops()) order << stop->objectName();
  QStringList expected{"Edit2", "Edit3", "Edit1", "Edit5", "Edit4"};
  for (int i = 6; i <= 20; ++i) expected << QStringLiteral("Edit%1").arg(i);
  for (int i = 1; i <= 21; ++i) expected << QStringLiteral("CheckBox%1").arg(i);
  EXPECT_EQ(order, expected);
  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("Edit2"));
  EXPECT_TRUE(form_->Activated());
}

// The look from the pixels the window draws, not from the controls' properties.
TEST_F(LayoutTest, ControlsShowTheirStoredColours) {
  for (const Faction& faction : kFactions) {
    Control<TEdit>(kFactionControls[faction.number - 1].censusBox)
        ->setText(QStringLiteral("88,888"));
  }
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  const QImage picture = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor parchment = window_test::kParchment;
  for (const Faction& faction : kFactions) {
    const FactionControls& names = kFactionControls[faction.number - 1];
    const QRect check = Control<TCheckBox>(names.checkBox)->geometry();
    EXPECT_EQ(DominantColour(picture, check).name(), parchment.name()) << names.checkBox;
    const QRect census = Control<TEdit>(names.censusBox)->geometry().adjusted(2, 2, -2, -2);
    const QColor colour(faction.colour.r, faction.colour.g, faction.colour.b);
    EXPECT_EQ(DominantColour(picture, census).name(), colour.name()) << names.censusBox;
    if (faction.number == 14) {
      EXPECT_GT(NearWhitePixels(picture, census), 20) << "white figures on black";
    }
  }
  EXPECT_EQ(DominantColour(picture, Control<TCheckBox>("CheckBox21")->geometry()).name(),
            parchment.name());
  if (HasFailure()) picture.save(QStringLiteral("controls-look.png"));
}

}  // namespace
}  // namespace kestrava
