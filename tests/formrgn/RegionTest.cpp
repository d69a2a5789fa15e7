/*
 * Checks how TFormRgn turns a picture into a window shape. BuildRegion collects the horizontal
 * runs of pixels that differ from the transparent colour into a region the component holds, and
 * ApplyRegion then gives the window a mask from it. The fixture's counted services show which
 * rectangles were asked for and that just one handle stays live. Two table-driven groups cover the
 * colour match and the frame offset arithmetic on their own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FormRgnFixture.h"
#include "FrameOffsets.h"
#include "Pictures.h"

namespace {

// Merges the rectangles into one region, so shapes compare by area and not by how they were put
// together.
QRegion UnionOf(const std::vector<QRect>& rects) {
  QRegion region;
  for (const QRect& rect : rects) region += rect;
  return region;
}

TEST_F(FormRgnFixture, RunsCoverTheWholePictureEdgesIncluded) {
  // 24-bit rows, as a BMP skin arrives; single pixels at column 0 and at the right edge, a
  // near-magenta pixel, two runs in one row and an empty row.
  form_rgn_->SetPicture(PictureFromRows({"#...#",  //
                                         "..n..",  //
                                         "##.##",  //
                                         ".....",  //
                                         "#####"},
                                        QImage::Format_RGB888));
  form_rgn_->BuildRegion();

  // One rectangle per run, top to bottom and left to right: row 2, \"##.##\", gives x 0 to 1 and x
  // 3 to 4, and the transparent row 3 gives none. The near-magenta pixel at 2, 1 counts as a run
  // of its own.
  const std::vector<QRect> runs = {QRect(0, 0, 1, 1), QRect(4, 0, 1, 1), QRect(2, 1, 1, 1),
                                   QRect(0, 2, 2, 1), QRect(3, 2, 2, 1), QRect(0, 4, 5, 1)};
  ASSERT_EQ(services_.created.size(), runs.size() + 1);  // the empty start region first
  EXPECT_TRUE(services_.created.front().isEmpty());
  EXPECT_EQ(std::vector<QRect>(services_.created.begin() + 1, services_.created.end()), runs);
  ASSERT_NE(form_rgn_->Region(), nullptr);
  EXPECT_EQ(form_rgn_->Region()->shape, UnionOf(runs));
  EXPECT_EQ(services_.live_handles, 1);  // every run's rectangle was freed
}

TEST_F(FormRgnFixture, AllTransparentPictureCutsAwayTheWholeWindow) {
  form_rgn_->SetPicture(PictureFromRows({"...", "..."}));
  form_rgn_->BuildRegion();
  // A picture with no runs still yields a region, an empty one; a null handle would mean that
  // nothing was built.
  ASSERT_NE(form_rgn_->Region(), nullptr);
  EXPECT_TRUE(form_rgn_->Region()->shape.isEmpty());

  form_rgn_->ApplyRegion();
  // An empty QWidget mask would mean "no mask", showing the whole window.
  EXPECT_FALSE(window_->mask().isEmpty());
  // The mask has some area, but all of it lies outside the window, so nothing of the window shows.
  EXPECT_TRUE(window_->mask().intersected(window_->rect()).isEmpty());
}

TEST_F(FormRgnFixture, ApplyBeforeAnyBuildDoesNothing) {
  form_rgn_->SetPicture(PictureFromRows({"#.#"}));
  form_rgn_->ApplyRegion();
  // Without a built region not even a copy is attempted, so no counted service call is made.
  EXPECT_EQ(services_.calls, 0);
  EXPECT_TRUE(window_->mask().isEmpty());
}

TEST_F(FormRgnFixture, TransparentColorTakesEffectOnlyOnRebuild) {
  form_rgn_->SetPicture(PictureFromRows({"#..#"}));
  form_rgn_->BuildRegion();
  form_rgn_->ApplyRegion();
  // The shape is copied by value, because the rebuild below frees the region it comes from.
  const QRegion built = form_rgn_->Region()->shape;
  const QRegion mask = window_->mask();

  form_rgn_->SetTransparentColor(0);
  // Setting the colour alone changes neither the held region nor the window's mask.
  EXPECT_EQ(form_rgn_->Region()->shape, built);
  EXPECT_EQ(window_->mask(), mask);

  form_rgn_->BuildRegion();  // now nothing is black, so every pixel counts
  EXPECT_EQ(form_rgn_->Region()->shape, QRegion(0, 0, 4, 1));
  EXPECT_EQ(services_.live_handles, 1);  // the rebuild freed the old region
}

TEST_F(FormRgnFixture, FramelessParentMapsPixelsOneToOneOffsetByControlPosition) {
  form_rgn_->move(5, 7);
  form_rgn_->SetPicture(PictureFromRows({"##.", ".#."}));
  const kestrava::FrameOffsets offsets = form_rgn_->CurrentFrameOffsets();
  EXPECT_EQ(offsets.bw, 0);
  EXPECT_EQ(offsets.bx, 5);
  EXPECT_EQ(offsets.by, 7);

  form_rgn_->BuildRegion();
  form_rgn_->ApplyRegion();
  // With the control at 5, 7, the top row's two pixels land at 5, 7 and 6, 7, and the lower row's
  // pixel at column 1 lands at 6, 8.
  const QRegion expected = QRegion(5, 7, 2, 1) + QRegion(6, 8, 1, 1);
  EXPECT_EQ(form_rgn_->Region()->shape, expected);
  EXPECT_EQ(window_->mask(), expected);
}

TEST_F(FormRgnFixture, DestroyingTheComponentFreesItsRegion) {
  form_rgn_->SetPicture(PictureFromRows({"#.#"}));
  form_rgn_->BuildRegion();
  form_rgn_->ApplyRegion();
  // The handle given to the window has left the count, so the one remaining is the component's
  // own.
  EXPECT_EQ(services_.live_handles, 1);
  // Deleting a child takes it out of its parent's list, so the fixture's window does not delete it
  // again; form_rgn_ dangles from here on.
  delete form_rgn_;
  EXPECT_EQ(services_.live_handles, 0);
}

struct ColourCase {
  const char* name;
  QRgb pixel;
  quint32 transparent_color;
  // True if the pixel stays part of the region, false if it is cut away.
  bool belongs;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class TransparentColorMatch : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TransparentColorMatch, OnlyTheExactPackedColourIsCutAway) {
  const ColourCase& c = GetParam();
  QImage picture(1, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, c.pixel);
  // This component has no parent window and is given no fake services; building the region needs
  // neither.
  TFormRgn form_rgn;
  form_rgn.SetAutoSize(true);
  form_rgn.SetPicture(picture);
  form_rgn.SetTransparentColor(c.transparent_color);
  form_rgn.BuildRegion();
  EXPECT_EQ(form_rgn.Region()->shape.isEmpty(), !c.belongs);
}

// The packed colour holds red in its low byte, so 0xFF0000 cuts away pure blue and keeps pure red.
// The last two cases set bits above the low 24 and match no pixel here, even when the low bits
// equal the pixel's colour, as 0x01FF00FF does for magenta.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransparentColorMatch,
    ::testing::Values(ColourCase{"Magenta", qRgb(255, 0, 255), 0xFF00FF, false},
                      ColourCase{"NearMagenta", qRgb(254, 6, 254), 0xFF00FF, true},
                      ColourCase{"BluePackedHigh", qRgb(0, 0, 255), 0xFF0000, false},
                      ColourCase{"RedIsNotBlue", qRgb(255, 0, 0), 0xFF0000, true},
                      ColourCase{"DefaultBlack", qRgb(0, 0, 0), 0, false},
                      ColourCase{"SystemColourCode", qRgb(0, 0, 5), 0x80000005, true},
                      ColourCase{"HighBitsSet", qRgb(255, 0, 255), 0x01FF00FF, true}),
    [](const auto& test) { return std::string(test.param.name); });

struct OffsetCase {
  const char* name;
  QSize window_size;
  QSize client_size;
  QPoint control_pos;
  // Listed in the order bw, bx, by: the frame width, then the picture's horizontal and vertical
  // offsets.
  kestrava::FrameOffsets expected;
};

void PrintTo(const OffsetCase& c, std::ostream* out) { *out << c.name; }

class FrameOffsetsOf : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(FrameOffsetsOf, FrameWidthAndCaptionShiftThePicture) {
  const OffsetCase& c = GetParam();
  const kestrava::FrameOffsets got =
      kestrava::ComputeFrameOffsets(c.window_size, c.client_size, c.control_pos);
  EXPECT_EQ(got.bw, c.expected.bw);
  EXPECT_EQ(got.bx, c.expected.bx);
  EXPECT_EQ(got.by, c.expected.by);
}

// The frame width is half the width difference, and the caption is what remains of the height
// difference after the bottom frame. For DialogFrame, (876 - 870) / 2 = 3 and 609 - 580 - 3 = 26.
// For OddWidthTruncates, 7 / 2 gives 3, so x is 3 + 2 = 5 and y is 20 - 3 + 4 = 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameOffsetsOf,
    ::testing::Values(OffsetCase{"Frameless", {870, 580}, {870, 580}, {5, 7}, {0, 5, 7}},
                      OffsetCase{"DialogFrame", {876, 609}, {870, 580}, {0, 0}, {3, 3, 26}},
                      OffsetCase{"OddWidthTruncates", {877, 600}, {870, 580}, {2, 4}, {3, 5, 21}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
