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
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "Legend.h"
#include "PixelLook.h"
#include "StatusLine.h"
#include "StoredLayout.h"
#include "WindowGeometry.h"

namespace {

using kestrava::window_test::PollUntil;
using kestrava::window_test::Screen;

constexpr QSize kWindowSize{870, 580};
using kestrava::window_test::kParchment;
const char kSocket[] = "kestrava-test";

// Where the program's window shows on the compositor's black desktop: the box around the
// largest connected part that is not black. The compositor may draw its pointer outside the
// window, a small part of its own. The scroll's rollers reach the window's left, right and top
// edges and its bottom comes within a few pixels of the lower one, so the box's top left is the
// window's.
std::optional<QRect> ShownWindow(const QImage& shot, int scale) {
  const int width = shot.width(), height = shot.height();
  const auto lit = [&](int x, int y) {
    return (reinterpret_cast<const QRgb*>(shot.constScanLine(y))[x] & 0xFFFFFF) != 0;
  };
  std::vector<bool> seen(static_cast<std::size_t>(width) * height);
  std::vector<QPoint> stack;
  QRect best;
  long bestSize = 0;
  for (int y0 = 0; y0 < height; ++y0) {
    for (int x0 = 0; x0 < width; ++x0) {
      if (seen[static_cast<std::size_t>(y0) * width + x0] || !lit(x0, y0)) continue;
      // One part, eight-connected.
      long size = 0;
      int left = x0, right = x0, top = y0, bottom = y0;
      seen[static_cast<std::size_t>(y0) * width + x0] = true;
      stack.assign(1, QPoint(x0, y0));
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        ++size;
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int x = p.x() + dx, y = p.y() + dy;
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            if (seen[at] || !lit(x, y)) continue;
            seen[at] = true;
            stack.emplace_back(x, y);
          }
        }
      }
      if (size > bestSize) {
        bestSize = size;
        best = QRect(QPoint(left, top), QPoint(right, bottom));
      }
    }
  }
  if (bestSize == 0 || best.width() != kWindowSize.width() * scale ||
      best.height() < (kWindowSize.height() - 10) * scale) {
    return std::nullopt;
  }
  return best;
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

// The pointer drawn in a corner of the desktop, apart from the window, is not taken for part of
// it; one drawn over the window changes nothing.
TEST(ShownWindow, IsFoundBesideThePointer) {
  for (const int scale : {1, 2}) {
    QImage shot(2048, 1536, QImage::Format_RGB32);
    shot.fill(Qt::black);
    const QRect window(QPoint(40, 97), kWindowSize * scale);
    for (int y = window.top(); y <= window.bottom(); ++y)
      for (int x = window.left(); x <= window.right(); ++x) shot.setPixel(x, y, kParchment.rgb());
    for (const QPoint pointer : {QPoint(0, 0), QPoint(100, 200)}) {
      QImage withPointer = shot;
      for (int y = 0; y < 16 * scale; ++y)
        for (int x = 0; x <= y / 2; ++x) withPointer.setPixel(pointer + QPoint(x, y), 0xFFFFFF);
      EXPECT_EQ(ShownWindow(withPointer, scale), window) << "scale " << scale;
    }
  }
}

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
        const QRect map(window->topLeft() + kestrava::kMapOrigin * scale,
                        kestrava::kMapArea.size() * scale);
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
    EXPECT_EQ(
        DominantColour(shot, onScreen(kestrava::window_test::DoubleMoveBox(faction.number))).name(),
        kParchment.name())
        << "check box of faction " << faction.number;
    const QColor colour(faction.colour.r, faction.colour.g, faction.colour.b);
    EXPECT_EQ(DominantColour(shot, onScreen(kestrava::window_test::CensusBoxInside(faction.number)))
                  .name(),
              colour.name())
        << "census box of faction " << faction.number;
  }
  EXPECT_EQ(DominantColour(shot, onScreen(kestrava::window_test::kFavourBox)).name(),
            kParchment.name())
      << "the favouritism box";
  // The status line's dark letters stand on the lower roller, which is light there.
  const QRect status = onScreen(kestrava::kStatusLineArea);
  int letters = 0;
  for (int y = status.top(); y <= status.bottom(); ++y) {
    for (int x = status.left(); x <= status.right(); ++x) letters += qGray(shot.pixel(x, y)) < 110;
  }
  EXPECT_GT(letters, 40 * scale * scale) << "no status line on the roller";
  program.kill();
  program.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Scale, WaylandLook, ::testing::Values(1, 2), [](const auto& test) {
  return QStringLiteral("x%1").arg(test.param).toStdString();
});

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
