#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "FakeRegionServices.h"
#include "FormRgn.h"

// A frameless top-level window with a TFormRgn child that sizes itself to its picture and makes
// its regions through counted fake services.
class FormRgnFixture : public ::testing::Test {
 protected:
  FormRgnFixture() {
    window_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    window_->resize(40, 30);
    form_rgn_ = new TFormRgn(window_.get());
    form_rgn_->SetAutoSize(true);
    form_rgn_->SetTransparentColor(kMagentaPacked);
    form_rgn_->SetRegionServices(&services_);
  }
  ~FormRgnFixture() override {
    window_.reset();  // the component frees its region through services_, which outlives it
  }

  static constexpr quint32 kMagentaPacked = 0xFF00FF;

  FakeRegionServices services_;
  std::unique_ptr<QWidget> window_;
  TFormRgn* form_rgn_;
};
