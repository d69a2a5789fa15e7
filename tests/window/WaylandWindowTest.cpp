// The real program on a Wayland compositor (weston, drawing into a window of a private X server)
// at scale 1 and 2: the controls show their stored colours there too, read from the screen.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <optional>

#include "Legend.h"
#include "PixelLook.h"

namespace {

using kestrava::window_test::PollUntil;
using kestrava::window_test::Screen;

constexpr QSize kWindowSize{870, 580};
const QColor kParchment(230, 214, 165);
const char kSocket[] = "kestrava-test";

// Where the program's window shows on the compositor's black desktop: the box around all that is
// not black. The scroll's rollers reach the window's left, right and top edges and its bottom
// comes within a few pixels of the lower one, so the box's top left is the window's.
std::optional<QRect> ShownWindow(const QImage& shot, int scale) {
  int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
  for (int y = 0; y < shot.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x) {
      if ((row[x] & 0xFFFFFF) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const QRect box(QPoint(left, top), QPoint(right, bottom));
  if (right < 0 || box.width() != kWindowSize.width() * scale ||
      box.height() < (kWindowSize.height() - 10) * scale) {
    return std::nullopt;
  }
  return box;
}

class Weston {
 public:
  explicit Weston(int scale) {
    const QString ini = QDir(runtime_.path()).filePath(QStringLiteral("weston.ini"));
    QFile config(ini);
    EXPECT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(
        "[core]\nidle-time=0\n[shell]\nbackground-color=0xff000000\npanel-position=none\n");
    config.close();
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    process_.setProcessEnvironment(environment_);
    process_.start(QStringLiteral(WESTON_EXE),
                   {"--config=" + ini, "--backend=x11-backend.so", "--width=1000", "--height=700",
                    "--scale=" + QString::number(scale), QStringLiteral("--socket=") + kSocket});
    EXPECT_TRUE(process_.waitForStarted(10000));
    ready_ = PollUntil([&] { return QFile::exists(QDir(runtime_.path()).filePath(kSocket)); });
  }
  ~Weston() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
  }

  bool Ready() const { return ready_; }
  QString Log() { return QString::fromUtf8(process_.readAllStandardError()); }

  // The environment of a Qt program that is to show on this compositor.
  QProcessEnvironment Client() const {
    QProcessEnvironment client = environment_;
    client.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    client.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(kSocket));
    client.remove(QStringLiteral("DISPLAY"));
    QString leaks = client.value(QStringLiteral("LSAN_OPTIONS"));
    if (!leaks.isEmpty()) leaks += ':';
    client.insert(QStringLiteral("LSAN_OPTIONS"),
                  leaks + QStringLiteral("suppressions=" KESTRAVA_LSAN_SUPPRESSIONS));
    return client;
  }

 private:
  QTemporaryDir runtime_;
  QProcessEnvironment environment_;
  QProcess process_;
  bool ready_ = false;
};

class WaylandLook : public ::testing::TestWithParam<int> {};

TEST_P(WaylandLook, ControlsShowTheirStoredColours) {
  using kestrava::window_test::DominantColour;
  const int scale = GetParam();
  Weston weston(scale);
  ASSERT_TRUE(weston.Ready()) << weston.Log().toStdString();
  QProcess program;
  program.setProcessEnvironment(weston.Client());
  program.start(QStringLiteral(KESTRAVA_EXE), {"--seed", "1"});
  ASSERT_TRUE(program.waitForStarted(10000));
  QImage shot;
  std::optional<QRect> window;
  // Shown, and its first generation painted: land shows in the map area.
  const bool shown = PollUntil(
      [&] {
        shot = Screen();
        window = ShownWindow(shot, scale);
        if (!window) return false;
        const QRect map(window->topLeft() + QPoint(31, 34) * scale, QSize(640, 512) * scale);
        const QRgb sea = qRgb(kestrava::kSea.r, kestrava::kSea.g, kestrava::kSea.b);
        int land = 0;
        for (int y = map.top(); y <= map.bottom(); y += scale) {
          for (int x = map.left(); x <= map.right(); x += scale) land += shot.pixel(x, y) != sea;
        }
        return land > 10000;
      },
      15000);
  shot.save(QStringLiteral("wayland-scale-%1.png").arg(scale));
  ASSERT_TRUE(shown) << "no window of the program's size on the compositor:\n"
                     << program.readAllStandardError().toStdString();

  // The rectangles are the window's own, as on X; the compositor shows them `scale` times as big.
  const auto onScreen = [&](const QRect& r) {
    return QRect(window->topLeft() + r.topLeft() * scale, r.size() * scale);
  };
  for (const kestrava::Faction& faction : kestrava::kFactions) {
    const int top = 40 + 24 * (faction.number - 1);
    EXPECT_EQ(DominantColour(shot, onScreen(QRect(676, top, 89, 17))).name(), kParchment.name())
        << "check box of faction " << faction.number;
    const QColor colour(faction.colour.r, faction.colour.g, faction.colour.b);
    EXPECT_EQ(DominantColour(shot, onScreen(QRect(774, top + 2, 61, 16))).name(), colour.name())
        << "census box of faction " << faction.number;
  }
  EXPECT_EQ(DominantColour(shot, onScreen(QRect(36, 560, 205, 17))).name(), kParchment.name())
      << "the favouritism box";
  program.kill();
  program.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Scale, WaylandLook, ::testing::Values(1, 2), [](const auto& info) {
  return QStringLiteral("x%1").arg(info.param).toStdString();
});

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
