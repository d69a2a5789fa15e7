/*
 * Checks the window shape at the X server instead of trusting Qt's own mask. ShowCutTo builds and
 * applies a region from a picture and shows the window, and BoundingShapeFromServer then asks the
 * server for the rectangles in force. The tests compare the two, and are skipped when Qt does not
 * run on the xcb platform.
 */
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "FormRgn.h"
#include "Pictures.h"

namespace {

// The window's bounding shape as the X server holds it, in window coordinates.
QRegion BoundingShapeFromServer(const QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
      connection, xcb_shape_get_rectangles(connection, id, XCB_SHAPE_SK_BOUNDING), nullptr);
  QRegion shape;
  // A failed request gives an empty region, the same result as a window with no shape left.
  if (reply == nullptr) return shape;
  const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
  for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
    shape += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  }
  // XCB hands the reply over as malloc memory, and rects points into it, so it is freed only after
  // the loop.
  std::free(reply);
  return shape;
}

class XShape : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so the X11 interface is not used on
    // another platform.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      GTEST_SKIP() << "needs an X server (run through tools/with-xvfb.sh)";
    }
  }

  // Shows a frameless window cut to the picture, with the control at control_pos.
  void ShowCutTo(const QImage& picture, QPoint control_pos) {
    window_.setWindowFlag(Qt::FramelessWindowHint);
    window_.resize(40, 30);
    form_rgn_->move(control_pos);
    form_rgn_->SetAutoSize(true);
    form_rgn_->SetPicture(picture);
    form_rgn_->SetTransparentColor(0xFF00FF);
    form_rgn_->BuildRegion();
    form_rgn_->ApplyRegion();
    // The region is applied before the window is first shown, so the shape must survive the
    // creation and mapping of the window.
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  QWidget window_;
  // Must stay declared after window_, which is its parent and deletes it.
  TFormRgn* form_rgn_ = new TFormRgn(&window_);
};

TEST_F(XShape, ServerShapeIsTheUnionOfTheRuns) {
  ShowCutTo(PictureFromRows({"#..##...",  //
                             ".####n..",  //
                             "........",  //
                             "..#....#"}),
            QPoint(3, 2));
  const QRegion built = form_rgn_->Region()->shape;
  // The rows hold 2, 1, 0 and 2 runs; the near-magenta pixel extends the second row's run to
  // columns 1 to 5 instead of starting another.
  ASSERT_EQ(built.rectCount(), 5);
  EXPECT_EQ(BoundingShapeFromServer(window_), built);
  EXPECT_TRUE(built.contains(QPoint(3 + 5, 2 + 1)));  // the near-magenta pixel
}

TEST_F(XShape, AllTransparentPictureLeavesNothingOfTheWindow) {
  ShowCutTo(PictureFromRows({"....", "...."}), QPoint(0, 0));
  // Only the part inside the window counts, since the shape may keep some area outside it.
  EXPECT_TRUE(BoundingShapeFromServer(window_).intersected(window_.rect()).isEmpty());
}

}  // namespace
