// A window whose region steps fail: the error box says which call failed, and the window still
// opens, uncut and framed.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>
#include <optional>

#include "Bmp.h"
#include "ComponentRegistry.h"
#include "ErrorBox.h"
#include "Form1Factory.h"
#include "FormFixture.h"
#include "RegionServices.h"
#include "StoredLayout.h"

namespace kestrava::window_test {

// The window system's region calls with one kind made to fail every time.
class FailingRegionServices : public QtRegionServices {
 public:
  enum class Call { kCreate, kCombine, kSetWindow };
  explicit FailingRegionServices(Call failing) : FFailing(failing) {}

  RegionHandle CreateRectRgn(int left, int top, int right, int bottom) override {
    return FFailing == Call::kCreate ? nullptr
                                     : QtRegionServices::CreateRectRgn(left, top, right, bottom);
  }
  bool CombineRgnOr(RegionHandle dest, RegionHandle a, RegionHandle b) override {
    return FFailing != Call::kCombine && QtRegionServices::CombineRgnOr(dest, a, b);
  }
  bool SetWindowRgn(QWidget* window, RegionHandle region, bool redraw) override {
    return FFailing != Call::kSetWindow && QtRegionServices::SetWindowRgn(window, region, redraw);
  }

 private:
  Call FFailing;
};

}  // namespace kestrava::window_test

// Form1 whose skin uses the services it is given, before its creation handler runs.
class TForm1RegionFails : public TForm1 {
  Q_OBJECT
 public:
  Q_INVOKABLE explicit TForm1RegionFails(QWidget* parent = nullptr) : TForm1(parent) {}
  static inline kestrava::RegionServices* services = nullptr;

 protected:
  void Loaded() override {
    TForm1::Loaded();
    findChild<TFormRgn*>(QStringLiteral("FormRgn1"))->SetRegionServices(services);
  }
};

namespace kestrava::window_test {
namespace {

class RegionFailureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterComponentClass<TForm1RegionFails>();
    const std::vector<std::uint8_t> map = WriteBmp(FixtureMap());
    RegisterFixtureDescription("TForm1RegionFails",
                               QByteArray(reinterpret_cast<const char*>(map.data()), map.size()));
  }
  void SetUp() override {
    FPreviousReporter = SetErrorReporter([this](const QString& m) { FErrors << m; });
  }
  void TearDown() override {
    SetErrorReporter(FPreviousReporter);
    TForm1RegionFails::services = nullptr;
  }

  // Built and shown with the given services.
  void Open(RegionServices* services) {
    TForm1RegionFails::services = services;
    FForm = std::make_unique<TForm1RegionFails>();
    ReadWindowDescription(*FForm);
    FForm->DoCreate();
    FForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
  }

  // What the screen shows at the window's point, where a window system shows windows; only an
  // X server cuts a window to its mask (the offscreen platform keeps masks to itself).
  std::optional<QColor> OnScreen(QPoint at) const {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    QTest::qWait(100);  // let the server draw the window
    const QPoint global = FForm->mapToGlobal(at);
    return FForm->screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
  }

  std::unique_ptr<TForm1RegionFails> FForm;
  QStringList FErrors;
  ErrorReporter FPreviousReporter;
};

// The fixture skin's corner is the transparent colour: cut away when the region holds, shown
// when the window is left whole.
constexpr QPoint kCorner{2, 2};
constexpr QPoint kInside{20, 20};
const QColor kTransparentColour(255, 0, 255);
const QColor kSkinColour = kParchment;

TEST_F(RegionFailureTest, WindowIsCutAndFramelessWhenTheRegionHolds) {
  Open(nullptr);
  EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join('\n').toStdString();
  EXPECT_TRUE(FForm->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(FForm->mask().isEmpty());
  if (const auto corner = OnScreen(kCorner)) {
    EXPECT_NE(*corner, kTransparentColour);
  }
  if (const auto inside = OnScreen(kInside)) {
    EXPECT_EQ(*inside, kSkinColour);
  }
}

TEST_F(RegionFailureTest, FailedStepIsReportedAndTheWindowOpensWholeAndFramed) {
  const struct {
    FailingRegionServices::Call call;
    const char* message;
  } cases[] = {
      {FailingRegionServices::Call::kCreate, "CreateRectRgnに失敗しました"},
      {FailingRegionServices::Call::kCombine, "CombineRgnに失敗しました"},
      {FailingRegionServices::Call::kSetWindow, "SetWindowRGNに失敗しました"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    FErrors.clear();
    FailingRegionServices services(c.call);
    Open(&services);
    ASSERT_EQ(FErrors.size(), 1) << FErrors.join('\n').toStdString();
    EXPECT_EQ(FErrors.front(), QString::fromUtf8(c.message));
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_FALSE(FForm->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(FForm->mask().isEmpty());
    if (const auto corner = OnScreen(kCorner)) {
      EXPECT_EQ(*corner, kTransparentColour);
    }
    FForm.reset();  // before services goes
  }
}

}  // namespace
}  // namespace kestrava::window_test

#include "RegionFailureTest.moc"
