// Form1 as the embedded description builds it: places, sizes, colours and settings of the
// controls, on the offscreen platform.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "Bmp.h"
#include "ErrorBox.h"
#include "FactionControls.h"
#include "Form1Factory.h"
#include "Image.h"
#include "JapaneseFont.h"
#include "Legend.h"
#include "PixelLook.h"
#include "StatusLine.h"
#include "StoredLayout.h"
#include "WindowGeometry.h"

namespace kestrava {
namespace {

using window_test::DominantColour;
using window_test::NearWhitePixels;

// Builds the form but does not show it, so tests that need drawing, focus or activation show it
// themselves. Members are destroyed in reverse order, form_ after errors_, so the reporter that
// writes to errors_ must be replaced in TearDown before that.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before the form is created, so that errors raised while it loads are collected
    // too.
    previous_ = SetErrorReporter([this](const QString& m) { errors_ << m; });
    form_ = CreateForm1();
  }
  void TearDown() override { SetErrorReporter(previous_); }

  template <class T>
  T* Control(std::string_view name) {
    // The length is passed along, so the name needs no terminating null. The result is null when
    // there is no child with that name and type.
    return form_->findChild<T*>(QString::fromUtf8(name.data(), qsizetype(name.size())));
  }

  std::unique_ptr<TForm1> form_;
  QStringList errors_;
  ErrorReporter previous_;
};

TEST_F(LayoutTest, WindowIsFramelessFixedAndTitled) {
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  EXPECT_EQ(form_->size(), kSkinSize);
  // Equal minimum and maximum sizes are what keeps the window from being resized.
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
  // QFontInfo tells the family really used for drawing; QFont::family() would merely return the
  // one asked for.
  EXPECT_EQ(QFontInfo(form_->font()).family().toStdString(), charts);
  for (const char* name : {"Edit2", "CheckBox1", "CheckBox21"}) {
    auto* control = Control<QWidget>(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(QFontInfo(control->font()).family().toStdString(), charts) << name;
  }
}

TEST_F(LayoutTest, FactionPanelRowsFollowTheFactionTable) {
  for (const Faction& faction : kFactions) {
    // Faction numbers start at 1, the control table at 0.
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
    // Compares two truth values: the text must be white for faction 14 and must not be white for
    // another.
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
  // findChildren searches all levels, so a tip on any nested widget counts as well. Each true adds
  // 1, and the three buttons account for the whole sum.
  for (QWidget* child : form_->findChildren<QWidget*>()) withTips += !child->toolTip().isEmpty();
  EXPECT_EQ(withTips, 3);
  EXPECT_EQ(Control<TFormRgn>("FormRgn1")->geometry(), QRect(QPoint(0, 0), kSkinSize));
}

TEST_F(LayoutTest, TabOrderStartsAtEdit2AndEndsAtCheckBox21) {
  QStringList order;
  for (QWidget* stop : form_->TabStops()) order << stop->objectName();
  // The first five names are out of numerical order, so they are written out. With Edit6 to Edit20
  // and the 21 check boxes this makes 41 stops.
  QStringList expected{"Edit2", "Edit3", "Edit1", "Edit5", "Edit4"};
  for (int i = 6; i <= 20; ++i) expected << QStringLiteral("Edit%1").arg(i);
  for (int i = 1; i <= 21; ++i) expected << QStringLiteral("CheckBox%1").arg(i);
  EXPECT_EQ(order, expected);
  form_->show();
  form_->activateWindow();
  // Focus is given on activation, so the checks below have to wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("Edit2"));
  EXPECT_TRUE(form_->Activated());
}

// The look from the pixels the window draws, not from the controls' properties.
TEST_F(LayoutTest, ControlsShowTheirStoredColours) {
  for (const Faction& faction : kFactions) {
    // Each box gets text first, so the check covers figures drawn on the colour; the colour still
    // has to be the most frequent one.
    Control<TEdit>(kFactionControls[faction.number - 1].censusBox)
        ->setText(QStringLiteral("88,888"));
  }
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  // A fixed pixel format, so that colours are compared as plain RGB values.
  const QImage picture = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor parchment = window_test::kParchment;
  for (const Faction& faction : kFactions) {
    const FactionControls& names = kFactionControls[faction.number - 1];
    const QRect check = Control<TCheckBox>(names.checkBox)->geometry();
    EXPECT_EQ(DominantColour(picture, check).name(), parchment.name()) << names.checkBox;
    // Two pixels come off each side, so the edit's frame does not count towards its colour.
    const QRect census = Control<TEdit>(names.censusBox)->geometry().adjusted(2, 2, -2, -2);
    const QColor colour(faction.colour.r, faction.colour.g, faction.colour.b);
    EXPECT_EQ(DominantColour(picture, census).name(), colour.name()) << names.censusBox;
    if (faction.number == 14) {
      // Black as the dominant colour alone would also fit invisible figures, hence the count of
      // near-white pixels.
      EXPECT_GT(NearWhitePixels(picture, census), 20) << "white figures on black";
    }
  }
  EXPECT_EQ(DominantColour(picture, Control<TCheckBox>("CheckBox21")->geometry()).name(),
            parchment.name());
  if (HasFailure()) picture.save(QStringLiteral("controls-look.png"));
}

// The ink of a caption: the columns between its first and last dark pixel, left of `box`'s
// right edge included.
std::pair<int, int> InkColumns(const QImage& picture, const QRect& box) {
  // Both stay at -1 when the box holds no dark pixel.
  int first = -1;
  int last = -1;
  for (int x = box.left(); x <= box.right(); ++x) {
    for (int y = box.top(); y <= box.bottom(); ++y) {
      if (qGray(picture.pixel(x, y)) < 80) {  // the text's black, not the roller's shade
        if (first < 0) first = x;
        last = x;
        // One dark pixel settles a column, so the rest of it is skipped.
        break;
      }
    }
  }
  return {first, last};
}

// The favouritism caption shows to its last character at every screen scale: the window drawn
// at that scale against the caption drawn alone, uncut, in the check box's own font.
TEST_F(LayoutTest, FavouritismCaptionShowsWholeAtEveryScale) {
  auto* favour = Control<TCheckBox>("CheckBox21");
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  for (const double scale : {1.0, 1.5, 2.0}) {
    // The image is larger by the scale and carries it as its device pixel ratio, so the window is
    // drawn in logical coordinates onto more pixels.
    QImage window((QSizeF(kSkinSize) * scale).toSize(), QImage::Format_RGB32);
    window.setDevicePixelRatio(scale);
    form_->render(&window);
    // Drawing is done; with the ratio back at 1, the rectangles below are plain device pixels.
    window.setDevicePixelRatio(1);
    // The geometry is logical and has to be scaled to match the image: a box starting at x = 100
    // starts at pixel 150 at scale 1.5.
    const QRect box(QPointF(favour->geometry().topLeft()).toPoint() * scale,
                    (QSizeF(favour->size()) * scale).toSize());
    // The caption starts after the box's own square; its ink alone is measured, above the
    // roller's dark lower edge.
    const int indicator =
        favour->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, favour) * scale;
    const QRect label = box.adjusted(indicator + 1, 0, 0, -3 * scale);
    const auto [first, last] = InkColumns(window, label);

    // 400 logical pixels, or 600 device pixels at scale 1.5, give the caption room to be drawn
    // uncut.
    QImage alone((QSizeF(400, favour->height()) * scale).toSize(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    alone.setDevicePixelRatio(scale);
    QPainter painter(&alone);
    painter.setFont(favour->font());
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 0, 400, favour->height()), Qt::AlignLeft | Qt::AlignVCenter,
                     favour->text());
    painter.end();
    alone.setDevicePixelRatio(1);
    const auto [aloneFirst, aloneLast] = InkColumns(alone, alone.rect());

    // Widths of ink are compared and not positions, since the two captions start at different
    // columns. The tolerance is one logical pixel, so 2 device pixels at scale 2.
    EXPECT_NEAR(last - first, aloneLast - aloneFirst, 1.0 * scale) << "scale " << scale;
    // Ink running up to the edge would mean a caption that is cut off or about to be.
    EXPECT_LT(last, label.right() - 1) << "the caption reaches the box's edge at scale " << scale;
    if (HasFailure()) window.copy(box).save(QStringLiteral("favour-caption-%1.png").arg(scale));
  }
}

// The status line lies on plain roller: no control of the stored layout there, and every row
// of the bare skin under it one colour from end to end.
TEST_F(LayoutTest, StatusLineSitsOnFreeRoller) {
  for (QWidget* control : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The skin lies under the whole window and the status line fills the area itself, so both
    // would always intersect.
    if (control->objectName() == "FormRgn1" || control->objectName() == "statusLine") continue;
    EXPECT_FALSE(control->geometry().intersects(kStatusLineArea))
        << control->objectName().toStdString();
  }
  const QImage skin = Control<TFormRgn>("FormRgn1")->Picture();
  // Each row is compared with its own leftmost pixel, so shading from top to bottom is allowed but
  // a change along a row is not.
  for (int y = kStatusLineArea.top(); y <= kStatusLineArea.bottom(); ++y) {
    int differing = 0;
    for (int x = kStatusLineArea.left(); x <= kStatusLineArea.right(); ++x)
      differing += skin.pixel(x, y) != skin.pixel(kStatusLineArea.left(), y);
    EXPECT_EQ(differing, 0) << "row " << y;
  }
  auto* status = Control<QLabel>("statusLine");
  ASSERT_NE(status, nullptr);
  // The form makes this label occupy exactly the area that was just found free.
  EXPECT_EQ(status->geometry(), kStatusLineArea);
  EXPECT_EQ(status->font(), form_->font());
}

// Around a map smaller than the map area the window shows the check boxes' parchment, never
// the skin's sea or the last map's edges: from start-up, after an open and after a restart.
TEST_F(LayoutTest, ParchmentSurroundsASmallerMap) {
  QTemporaryDir dir;
  const auto write = [&](const Raster& map, const QString& name) {
    QFile file(dir.filePath(name));
    const std::vector<std::uint8_t> bytes = WriteBmp(map);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a lambda that returns a
    // value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // The path is returned and the QFile goes out of scope, which closes it and flushes the bytes
    // before the form opens the map.
    return file.fileName();
  };
  // A full-size map of plain land: any of it left around the next, smaller map would differ from
  // parchment.
  const QString full = write(Raster(kMapWidth, kMapHeight, kOpenLand), "full.bmp");
  const QString tiny = write(Raster(1, 1, kFactions[0].colour), "tiny.bmp");
  const QColor parchment = window_test::kParchment;
  const auto expectAround = [&](const Raster& map, const char* when) {
    const QImage shown = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect mapRect(kMapOrigin, QSize(map.Width(), map.Height()));
    int wrong = 0;
    // Every third pixel in both directions is enough to find a left-over edge and keeps the scan
    // quick. Misses are counted, so a bad area gives one failure and not thousands.
    for (int y = kMapArea.top(); y <= kMapArea.bottom(); y += 3) {
      for (int x = kMapArea.left(); x <= kMapArea.right(); x += 3) {
        if (!mapRect.contains(x, y)) wrong += shown.pixelColor(x, y) != parchment;
      }
    }
    EXPECT_EQ(wrong, 0) << when;
    // Shows that the map itself was drawn at its origin; parchment alone would pass the count
    // above.
    const Rgb c = map.Pixel(0, 0);
    EXPECT_EQ(shown.pixelColor(kMapOrigin), QColor(c.r, c.g, c.b)) << when;
  };

  Raster small(300, 200, kSea);
  // Index 4 is faction 5. Its colour at the corner sets the pixel checked at the origin apart from
  // the surrounding sea.
  small.SetPixel(0, 0, kFactions[4].colour);
  // Set before the window is shown, because the first activation already runs a generation on this
  // world. The checks therefore use the form's current map and not `small`.
  form_->SetStartingWorld(small, RunState{});
  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  expectAround(form_->Map(), "after start-up");
  form_->OpenFile(full);
  // Opened straight after the full map, so its 1 x 1 pixels leave nearly the whole area to be
  // covered again.
  form_->OpenFile(tiny);
  expectAround(form_->Map(), "after opening a 1 x 1 map over a full one");
  form_->Restart();
  // Uses whatever map the restart brings back, so the parchment is checked around that map's own
  // size.
  expectAround(form_->Map(), "after a restart");
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

}  // namespace
}  // namespace kestrava
