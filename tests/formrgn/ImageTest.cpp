/*
 * Checks TImage as a widget: how its size follows the picture, what it paints, and which mouse
 * signals it emits. The size and paint tests use a bare image, while the mouse tests place one at
 * an offset inside a shown window. Events are sent to that window, so the expected positions are
 * window coordinates less the image's offset.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "Image.h"
#include "Pictures.h"

namespace {

TEST(TImageSize, AutoSizeFollowsThePicture) {
  TImage image;
  image.resize(57, 16);
  image.SetPicture(PictureFromRows({"####", "####", "####"}));
  EXPECT_EQ(image.size(), QSize(57, 16));  // fixed size: the picture is clipped, not scaled

  // Switching the property on resizes at once to the picture already set, 4 by 3, without a new
  // SetPicture.
  image.SetAutoSize(true);
  EXPECT_EQ(image.size(), QSize(4, 3));
  image.SetPicture(PictureFromRows({"##", "##"}));
  EXPECT_EQ(image.size(), QSize(2, 2));
}

TEST(TImagePaint, ShowsThePictureUnscaledAtTheOrigin) {
  TImage image;
  image.resize(3, 2);
  image.SetPicture(PictureFromRows({"#.", ".#"}));
  const QImage shown = image.grab().toImage();
  EXPECT_EQ(shown.pixel(0, 0), qRgb(230, 214, 165));
  // The magenta pixel is painted as it is: this control does not treat the colour as transparent.
  EXPECT_EQ(shown.pixel(1, 0), qRgb(255, 0, 255));
  EXPECT_EQ(shown.pixel(1, 1), qRgb(230, 214, 165));
}

// Mouse input goes through the window system layer, so double clicks arise as they do for a user.
class TImageMouse : public ::testing::Test {
 protected:
  TImageMouse() : window_(nullptr, Qt::FramelessWindowHint), image_(new TImage(&window_)) {
    window_.resize(100, 60);
    // The image covers x 20 to 76 and y 10 to 25 of the window; the positions clicked below are
    // chosen against these bounds.
    image_->setGeometry(20, 10, 57, 16);
    window_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  // Valid here because the constructor has already shown the window, which creates its native
  // handle.
  QWindow* Handle() { return window_.windowHandle(); }

  QWidget window_;
  TImage* image_;
  // The spies must stay declared after image_, since members are initialised in declaration order
  // and both connect to it.
  QSignalSpy clicks_{image_, &TImage::OnClick};
  QSignalSpy presses_{image_, &TImage::OnMouseDown};
};

TEST_F(TImageMouse, LeftClickInsideReportsPressInPictureCoordinatesAndClick) {
  QTest::mouseClick(Handle(), Qt::LeftButton, {}, QPoint(25, 13));
  EXPECT_EQ(clicks_.count(), 1);
  ASSERT_EQ(presses_.count(), 1);
  const QList<QVariant> press = presses_.at(0);
  EXPECT_EQ(press.at(0).value<Qt::MouseButton>(), Qt::LeftButton);
  EXPECT_EQ(press.at(1).value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::LeftButton));
  // The click at 25, 13 less the image's origin 20, 10 gives 5, 3.
  EXPECT_EQ(press.at(2).toInt(), 5);
  EXPECT_EQ(press.at(3).toInt(), 3);
}

TEST_F(TImageMouse, NoClickForReleaseOutsideOrOtherButton) {
  QTest::mousePress(Handle(), Qt::LeftButton, {}, QPoint(25, 13));
  // The point 90, 50 lies outside the image, so the left press is reported but makes no click.
  QTest::mouseRelease(Handle(), Qt::LeftButton, {}, QPoint(90, 50));
  QTest::mouseClick(Handle(), Qt::RightButton, {}, QPoint(25, 13));
  EXPECT_EQ(clicks_.count(), 0);
  ASSERT_EQ(presses_.count(), 2);
  EXPECT_EQ(presses_.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
}

TEST_F(TImageMouse, SecondPressOfADoubleClickIsReportedToo) {
  QTest::mouseDClick(Handle(), Qt::LeftButton, {}, QPoint(30, 20));
  ASSERT_EQ(presses_.count(), 2);
  EXPECT_EQ(presses_.at(1).at(1).value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::LeftButton));
  EXPECT_EQ(presses_.at(1).at(2).toInt(), 10);
  EXPECT_EQ(presses_.at(1).at(3).toInt(), 10);
  // Two presses are reported, yet the double click counts as one click.
  EXPECT_EQ(clicks_.count(), 1);
}

}  // namespace
