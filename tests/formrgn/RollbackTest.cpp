/*
 * Checks that a failing region call leaves TFormRgn and its window as they were. Each case brings
 * the component to a known state, arms one failure in the fake services, runs BuildRegion or
 * ApplyRegion and compares handle, shape, mask and live handle count with those taken before. A
 * last test checks that the exception can be used as a std::runtime_error.
 */
#include <gtest/gtest.h>

#include "Exception.h"
#include "FormRgnFixture.h"
#include "Pictures.h"

namespace {

using Call = FakeRegionServices::Call;

enum class Routine { kBuild, kApply };

struct FailureCase {
  const char* name;
  Routine routine;
  Call call;
  // Counts calls of this kind from the moment of arming, with 1 as the next one.
  int nth;
  const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class RegionFailure : public FormRgnFixture, public ::testing::WithParamInterface<FailureCase> {};

// The window has a shape from one picture; the picture then changes and a rebuild or re-apply
// fails part-way. Whatever failed, nothing of the new shape may stick and no region may leak.
TEST_P(RegionFailure, RaisesTheCallsMessageAndKeepsThePreviousShape) {
  const FailureCase& c = GetParam();
  form_rgn_->SetPicture(PictureFromRows({"##..", "#..."}));
  form_rgn_->BuildRegion();
  form_rgn_->ApplyRegion();
  form_rgn_->SetPicture(PictureFromRows({"..##", "...#"}));
  // An apply case needs the new region built first, so that the window's mask and the held region
  // differ when the apply fails.
  if (c.routine == Routine::kApply) form_rgn_->BuildRegion();
  const kestrava::RegionHandle region_before = form_rgn_->Region();
  // The shape is copied as well as the handle, since an unchanged handle would not show that the
  // region behind it was altered.
  const QRegion shape_before = region_before->shape;
  const QRegion mask_before = window_->mask();
  ASSERT_EQ(services_.live_handles, 1);

  // Armed only after the setup, so its own create and combine calls do not use up the count.
  services_.FailOn(c.call, c.nth);
  try {
    if (c.routine == Routine::kBuild) {
      form_rgn_->BuildRegion();
    } else {
      form_rgn_->ApplyRegion();
    }
    // Reached only if the routine returned normally, which means the armed failure was not
    // reported.
    FAIL() << "no exception";
  } catch (const kestrava::Exception& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
  }
  EXPECT_EQ(form_rgn_->Region(), region_before);
  EXPECT_EQ(form_rgn_->Region()->shape, shape_before);
  EXPECT_EQ(window_->mask(), mask_before);
  // One live handle means the partly built region or the copy was freed and the earlier region was
  // not.
  EXPECT_EQ(services_.live_handles, 1);
}

constexpr char kCreate[] = "CreateRectRgnに失敗しました";
constexpr char kCombine[] = "CombineRgnに失敗しました";
constexpr char kSetWindow[] = "SetWindowRGNに失敗しました";

// The new picture has two runs, so a build creates three regions: the empty one, then one for each
// run. Create 3 is therefore the second run, and combine 2 is the merge of that run.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionFailure,
    ::testing::Values(
        FailureCase{"BuildCreatingTheEmptyRegion", Routine::kBuild, Call::kCreate, 1, kCreate},
        FailureCase{"BuildCreatingALaterRun", Routine::kBuild, Call::kCreate, 3, kCreate},
        FailureCase{"BuildCombiningARun", Routine::kBuild, Call::kCombine, 2, kCombine},
        FailureCase{"ApplyCreatingTheCopy", Routine::kApply, Call::kCreate, 1, kCreate},
        FailureCase{"ApplyCombiningTheCopy", Routine::kApply, Call::kCombine, 1, kCombine},
        FailureCase{"ApplySettingTheWindowRegion", Routine::kApply, Call::kSetWindow, 1,
                    kSetWindow}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RegionException, IsAStdRuntimeErrorCarryingUtf8) {
  const kestrava::Exception e(QStringLiteral("CombineRgnに失敗しました"));
  // Binding to the base class proves the inheritance at compile time, and what() must then give
  // the message as UTF-8 bytes.
  const std::runtime_error& base = e;
  EXPECT_STREQ(base.what(), "CombineRgnに失敗しました");
}

}  // namespace
