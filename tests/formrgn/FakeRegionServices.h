#pragma once

#include <QRect>
#include <vector>

#include "RegionServices.h"

// The real region calls, counted, with one chosen call made to fail.
class FakeRegionServices : public kestrava::QtRegionServices {
 public:
  enum class Call { kCreate, kCombine, kSetWindow };

  // Makes the nth call of that kind, counted from now (1 = the next one), fail.
  void FailOn(Call call, int nth);

  kestrava::RegionHandle CreateRectRgn(int left, int top, int right, int bottom) override;
  bool CombineRgnOr(kestrava::RegionHandle dest, kestrava::RegionHandle a,
                    kestrava::RegionHandle b) override;
  void DeleteObject(kestrava::RegionHandle region) override;
  bool SetWindowRgn(QWidget* window, kestrava::RegionHandle region, bool redraw) override;

  int live_handles = 0;
  int calls = 0;
  std::vector<QRect> created;  // every rectangle asked for, empty ones included

 private:
  bool ShouldFail(Call call);

  Call failing_call_ = Call::kCreate;
  int calls_until_failure_ = 0;  // 0 = no failure armed
};
