/*
 * Forwards region calls to the Qt implementation while logging the rectangles asked for, counting
 * calls and keeping a balance of the handles the caller still has to free. Creating, combining and
 * setting the window region first ask ShouldFail, so an armed failure returns before the real call
 * is made.
 */
#include "FakeRegionServices.h"

void FakeRegionServices::FailOn(Call call, int nth) {
  failing_call_ = call;
  calls_until_failure_ = nth;
}

bool FakeRegionServices::ShouldFail(Call call) {
  ++calls;
  if (calls_until_failure_ == 0 || call != failing_call_) return false;
  // With nth 3 the counter goes 3, 2, 1, 0 over matching calls: the third fails, and 0 then means
  // disarmed.
  return --calls_until_failure_ == 0;
}

kestrava::RegionHandle FakeRegionServices::CreateRectRgn(int left, int top, int right, int bottom) {
  // QRect takes inclusive corners, hence the minus one: 0, 0, 1, 1 is logged as one pixel and 0,
  // 0, 0, 0 as an empty rectangle.
  created.push_back(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  if (ShouldFail(Call::kCreate)) return nullptr;
  ++live_handles;
  return QtRegionServices::CreateRectRgn(left, top, right, bottom);
}

bool FakeRegionServices::CombineRgnOr(kestrava::RegionHandle dest, kestrava::RegionHandle a,
                                      kestrava::RegionHandle b) {
  if (ShouldFail(Call::kCombine)) return false;
  return QtRegionServices::CombineRgnOr(dest, a, b);
}

void FakeRegionServices::DeleteObject(kestrava::RegionHandle region) {
  if (region != nullptr) --live_handles;
  QtRegionServices::DeleteObject(region);
}

bool FakeRegionServices::SetWindowRgn(QWidget* window, kestrava::RegionHandle region, bool redraw) {
  if (ShouldFail(Call::kSetWindow)) return false;
  const bool taken = QtRegionServices::SetWindowRgn(window, region, redraw);
  if (taken) --live_handles;  // the window owns it now
  return taken;
}
