// The real program on a real X server without a window manager, driven by real input events
// (xdotool) and watched through screenshots of the root window. The screenshots are kept in the
// working directory as artefacts.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Brush.h"
#include "Legend.h"
#include "PixelLook.h"
#include "SaveFile.h"
#include "StatusLine.h"
#include "StoredLayout.h"
#include "Stroke.h"
#include "WindowGeometry.h"
#include "WithoutHistory.h"
#include "World.h"

namespace {

using kestrava::kMapArea;
using kestrava::window_test::PollUntil;
using kestrava::window_test::Screen;
constexpr QSize kWindowSize = kestrava::kSkinSize;
const QRect kShopCensusBox = kestrava::window_test::CensusBox(15);  // the hidden shop: magenta
const QPoint kStart = kestrava::window_test::kStartButton.topLeft() + QPoint(20, 8);
const QPoint kStop = kestrava::window_test::kStopButton.topLeft() + QPoint(20, 8);
const QPoint kExit = kestrava::window_test::kExitButton.topLeft() + QPoint(20, 8);

QString Xdotool(const QStringList& args) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), args);
  if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0) {
    ADD_FAILURE() << "xdotool " << args.join(' ').toStdString()
                  << " failed: " << xdotool.readAllStandardError().toStdString();
  }
  return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

void Keep(const QImage& shot, const char* name) {
  shot.save(QString::fromLatin1(name) + QStringLiteral(".png"));
}

class Program {
 public:
  explicit Program(const QStringList& args = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString leaks = environment.value(QStringLiteral("LSAN_OPTIONS"));
    if (!leaks.isEmpty()) leaks += ':';
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       leaks + QStringLiteral("suppressions=" KESTRAVA_LSAN_SUPPRESSIONS));
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(KESTRAVA_EXE), args);
    EXPECT_TRUE(process_.waitForStarted(10000));
    window_ =
        Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Kestrava$"}).split('\n').value(0);
  }
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  QPoint Position() const {
    QPoint at;
    for (const QString& line : Xdotool({"getwindowgeometry", "--shell", window_}).split('\n')) {
      if (line.startsWith("X=")) at.setX(line.mid(2).toInt());
      if (line.startsWith("Y=")) at.setY(line.mid(2).toInt());
    }
    return at;
  }

  // Real pointer input at a point of the window.
  void Click(QPoint inWindow, int button = 1) const {
    const QPoint at = Position() + inWindow;
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
             QString::number(button)});
  }
  void Drag(QPoint inWindow, QPoint by, int button) const {
    const QPoint from = Position() + inWindow;
    const QString b = QString::number(button);
    QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                     b};
    for (int step = 1; step <= 4; ++step) {
      const QPoint at = from + by * step / 4;
      args << "sleep"
           << "0.05"
           << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    args << "sleep"
         << "0.05"
         << "mouseup" << b;
    Xdotool(args);
  }

  QImage Map() const {
    return Screen().copy(QRect(Position() + kMapArea.topLeft(), kMapArea.size()));
  }

  QProcess& Process() { return process_; }
  const QString& Window() const { return window_; }

 private:
  QProcess process_;
  QString window_;
};

// Ctrl+S, a file name typed into the dialog, Return: the save is written at `path`. Gives the
// time of the key press on `clock`, in milliseconds.
qint64 SaveThroughDialog(const Program& program, const QString& path,
                         const QElapsedTimer& clock = QElapsedTimer()) {
  QFile::remove(path);
  Xdotool({"windowfocus", "--sync", program.Window()});
  Xdotool({"key", "ctrl+s"});
  const qint64 pressedAt = clock.isValid() ? clock.elapsed() : 0;
  const QString dialog =
      Xdotool({"search", "--sync", "--onlyvisible", "--name", "保存"}).split('\n').value(0);
  EXPECT_FALSE(dialog.isEmpty());
  if (dialog.isEmpty()) return pressedAt;
  // Without a window manager the dialog is given the keyboard by hand.
  Xdotool({"windowfocus", "--sync", dialog});
  QThread::msleep(300);
  Xdotool({"type", "--delay", "20", path});
  Keep(Screen(), "window-save-dialog");
  Xdotool({"key", "Return"});
  EXPECT_TRUE(PollUntil([&] { return QFile::exists(path); })) << "no save written";
  return pressedAt;
}

double SeaShare(const QImage& map) {
  qint64 sea = 0;
  for (int y = 0; y < map.height(); y += 4) {
    for (int x = 0; x < map.width(); x += 4) sea += map.pixel(x, y) == qRgb(0, 58, 82);
  }
  return double(sea) / ((map.height() / 4) * (map.width() / 4));
}

TEST(XWindowTest, AppearsCentredShapedWithTheMapPainted) {
  const QImage before = Screen();
  Program program;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint expected((screen.width() - kWindowSize.width()) / 2,
                        (screen.height() - kWindowSize.height()) / 2);
  ASSERT_EQ(program.Position(), expected);

  // The first activation paints the map: sea covers much of it.
  ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
  const QImage shot = Screen();
  Keep(shot, "window-shown");
  const QRect window(expected, kWindowSize);
  int magenta = 0;
  int cutAway = 0;
  for (int y = window.top(); y <= window.bottom(); ++y) {
    for (int x = window.left(); x <= window.right(); ++x) {
      const QPoint inWindow = QPoint(x, y) - expected;
      if (kMapArea.contains(inWindow) || kShopCensusBox.contains(inWindow)) continue;
      magenta += shot.pixel(x, y) == qRgb(255, 0, 255);
      cutAway += shot.pixel(x, y) == before.pixel(x, y);
    }
  }
  EXPECT_EQ(magenta, 0);
  EXPECT_GT(cutAway, 1000) << "the window should be cut to the scroll's outline";
  for (const QPoint corner :
       {window.topLeft(), window.topRight(), window.bottomLeft(), window.bottomRight()}) {
    EXPECT_EQ(shot.pixel(corner), before.pixel(corner)) << corner.x() << "," << corner.y();
  }
}

TEST(XWindowTest, StartRunsAndStopFreezes) {
  Program program;
  ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
  const QImage idle = program.Map();
  program.Click(kStart);
  ASSERT_TRUE(PollUntil([&] { return program.Map() != idle; })) << "start did not run";
  Keep(Screen(), "window-running");

  program.Click(kStop);
  // Once two looks a moment apart agree, the run has stopped; it must then stay still.
  QImage last = program.Map();
  ASSERT_TRUE(PollUntil([&] {
    QThread::msleep(100);
    QImage now = program.Map();
    const bool same = now == last;
    last = now;
    return same;
  }));
  QThread::msleep(300);
  EXPECT_EQ(program.Map(), last) << "the map changed after stop";
  Keep(Screen(), "window-stopped");
}

TEST(XWindowTest, LeftDragMovesTheWindowRightDragDoesNot) {
  Program program;
  const QPoint start = program.Position();
  program.Drag(QPoint(300, 300), QPoint(90, 40), 3);    // right: nothing
  program.Drag(QPoint(740, 560), QPoint(-60, -30), 1);  // left on the parchment
  ASSERT_TRUE(PollUntil([&] { return program.Position() != start; })) << "left drag did not move";
  // The left drag alone explains where the window went.
  ASSERT_TRUE(PollUntil([&] { return program.Position() == start + QPoint(-60, -30); }, 3000))
      << program.Position().x() << "," << program.Position().y();
  program.Drag(QPoint(200, 200), QPoint(40, 70), 1);  // on the map too
  ASSERT_TRUE(PollUntil([&] { return program.Position() == start + QPoint(-20, 40); }, 3000));
  Keep(Screen(), "window-moved");
}

// The controls' backgrounds as the X server shows them, against the stored description.
TEST(XWindowTest, ControlsShowTheirStoredColours) {
  using kestrava::window_test::DominantColour;
  Program program;
  ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
  const QRect blackCensus = kestrava::window_test::CensusBox(14);
  program.Click(kStart);
  // Faction 14's census box turns white-figured once the census is first shown.
  ASSERT_TRUE(PollUntil([&] {
    const QImage shot = Screen();
    return kestrava::window_test::NearWhitePixels(
               shot, blackCensus.translated(program.Position()).adjusted(2, 2, -2, -2)) > 20;
  })) << "no white figures on faction 14's census box";
  program.Click(kStop);
  const QImage shot = Screen();
  Keep(shot, "window-controls");
  const QPoint at = program.Position();
  const QColor parchment = kestrava::window_test::kParchment;
  for (const kestrava::Faction& faction : kestrava::kFactions) {
    EXPECT_EQ(
        DominantColour(shot, kestrava::window_test::DoubleMoveBox(faction.number).translated(at))
            .name(),
        parchment.name())
        << "check box of faction " << faction.number;
    const QColor colour(faction.colour.r, faction.colour.g, faction.colour.b);
    EXPECT_EQ(
        DominantColour(shot, kestrava::window_test::CensusBoxInside(faction.number).translated(at))
            .name(),
        colour.name())
        << "census box of faction " << faction.number;
  }
  EXPECT_EQ(DominantColour(shot, kestrava::window_test::kFavourBox.translated(at)).name(),
            parchment.name());
}

// Real keys: Space steps a run started from --seed, Ctrl+S saves it through the file dialog,
// and the file is the one kestrava-sim writes for the same seed and generations. A right click
// opens the menu and leaves the window where it was.
TEST(XWindowTest, SpaceStepsSavesAndRestartReplaysWhatTheSimulatorWrites) {
  Program program({"--seed", "4242"});
  ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
  const QString saved = QDir::current().absoluteFilePath(QStringLiteral("x-save.png"));
  Xdotool({"windowfocus", "--sync", program.Window()});
  // The status line's figures change with each step.
  const auto status = [&] {
    return Screen().copy(kestrava::kStatusLineArea.translated(program.Position()));
  };
  QImage lastStatus = status();
  for (int i = 1; i < 11; ++i) {
    Xdotool({"key", "space"});
    if (i <= 2) {
      EXPECT_TRUE(PollUntil([&] { return status() != lastStatus; }, 3000))
          << "the status line did not change with Space " << i;
      lastStatus = status();
    }
  }
  Keep(Screen(), "window-stepped");
  SaveThroughDialog(program, saved);
  Keep(Screen(), "window-saved");

  QProcess sim;
  const QString simOut = QDir::current().absoluteFilePath(QStringLiteral("x-sim.png"));
  sim.start(QStringLiteral(KESTRAVA_SIM_EXE),
            {"--seed", "4242", "--generations", "11", "--quiet", "--out", simOut});
  ASSERT_TRUE(sim.waitForFinished(30000));
  ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
  QFile a(saved);
  QFile b(simOut);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  // The picture and state are the simulator's; each save's story is its own.
  EXPECT_EQ(kestrava::WithoutHistory(a.readAll()), kestrava::WithoutHistory(b.readAll()))
      << "the window's save differs from kestrava-sim's";
  // What the screen shows is the world that was saved.
  const QImage savedMap = QImage(saved).convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(PollUntil([&] { return program.Map() == savedMap; }))
      << "the screen's map is not the saved world";

  const QPoint where = program.Position();
  const QImage before = Screen();
  program.Click(QPoint(300, 300), 3);
  ASSERT_TRUE(PollUntil([&] {
    const QImage now = Screen();
    const QPoint menuAt = where + QPoint(300 + 20, 300 + 20);
    return now.pixel(menuAt) != before.pixel(menuAt);
  })) << "no menu under the pointer";
  Keep(Screen(), "window-menu");
  EXPECT_EQ(program.Position(), where);
  Xdotool({"key", "Escape"});
  const QRect underMenu(where + QPoint(300, 300), QSize(120, 160));
  EXPECT_TRUE(PollUntil([&] { return Screen().copy(underMenu) == before.copy(underMenu); }))
      << "Escape left the menu open";

  // Restart goes back to the start with its first generation; the same steps give the same map.
  Xdotool({"windowfocus", "--sync", program.Window()});
  Xdotool({"key", "ctrl+r"});
  ASSERT_TRUE(PollUntil([&] { return program.Map() != savedMap; })) << "restart changed nothing";
  for (int i = 1; i < 11; ++i) Xdotool({"key", "space"});
  EXPECT_TRUE(PollUntil([&] { return program.Map() == savedMap; }))
      << "restart and ten steps did not replay the world";
}

TEST(XWindowTest, ExitEndsTheProgramWithStatusZero) {
  Program program;
  ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
  program.Click(kStart);
  program.Click(kExit);
  ASSERT_TRUE(program.Process().waitForFinished(10000));
  EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.Process().exitCode(), 0);
}

// Speeds from the saves' generation counts: a save holds the world of its Ctrl+S, so two saves
// some seconds apart tell the rate, whatever the dialogs took.
TEST(XWindowTest, PacedSpeedsHoldTheirRate) {
  for (const int rate : {15, 60}) {
    Program program({"--seed", "7", "--speed", QString::number(rate)});
    ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
    Xdotool({"windowfocus", "--sync", program.Window()});
    Xdotool({"key", "Return"});
    QThread::msleep(500);
    const QString first = QDir::current().absoluteFilePath(QStringLiteral("x-speed-a.png"));
    const QString second = QDir::current().absoluteFilePath(QStringLiteral("x-speed-b.png"));
    QElapsedTimer clock;
    clock.start();
    const qint64 firstAt = SaveThroughDialog(program, first, clock);
    QThread::msleep(2000);
    const qint64 secondAt = SaveThroughDialog(program, second, clock);
    Keep(Screen(), "window-paced");
    ASSERT_TRUE(QFile::exists(first) && QFile::exists(second));
    const std::int64_t a = kestrava::LoadMapOrSave(first.toStdString()).state->generation;
    const std::int64_t b = kestrava::LoadMapOrSave(second.toStdString()).state->generation;
    // Each key press is timed to a few milliseconds over some four seconds; a loaded machine
    // may lag a little, and the pace never runs ahead.
    const double measured = (b - a) / ((secondAt - firstAt) / 1000.0);
    EXPECT_NEAR(measured, rate, rate * 0.1)
        << b - a << " generations in " << secondAt - firstAt << " ms";
    std::printf("--speed %d: %lld generations in %lld ms, %.2f a second\n", rate,
                static_cast<long long>(b - a), static_cast<long long>(secondAt - firstAt),
                measured);
  }
}

// The map pixel at `p` of the screen's map area, shown at 1x.
QPoint OnScreenMap(const Program& program, kestrava::MapPoint p) {
  return program.Position() + kMapArea.topLeft() + QPoint(p.x, p.y);
}

// A place on the built-in map where a route crosses open sea: a route pixel with sea for ten
// pixels above and below it.
std::optional<kestrava::MapPoint> RouteAcrossTheSea(const kestrava::Raster& map) {
  for (int y = 12; y < map.Height() - 12; ++y) {
    for (int x = 12; x < map.Width() - 12; ++x) {
      if (map.Pixel(x, y) != kestrava::kRoute) continue;
      bool sea = true;
      for (int d = 1; d <= 10 && sea; ++d)
        sea =
            map.Pixel(x - d, y - d) == kestrava::kSea && map.Pixel(x + d, y + d) == kestrava::kSea;
      if (sea) return kestrava::MapPoint{x, y};
    }
  }
  return std::nullopt;
}

kestrava::MapOrSave Load(const QString& path) {
  return kestrava::LoadMapOrSave(path.toStdString(), false);
}

// A stroke with faction 8's brush across the sea and a route, one pointer jump from end to end;
// undone and redone with the real keys; saved, it is the built-in map painted the same way
// through World::Paint, and kestrava-sim continues it as the window does.
TEST(XWindowTest, AStrokeAcrossTheSeaSavesAndContinuesInTheSimulator) {
  const kestrava::Raster builtIn = Load(QStringLiteral(KESTRAVA_MAP_BMP)).map;
  const std::optional<kestrava::MapPoint> route = RouteAcrossTheSea(builtIn);
  ASSERT_TRUE(route) << "no route across open sea on the built-in map";
  const kestrava::MapPoint from{route->x - 10, route->y - 10};
  const kestrava::MapPoint to{route->x + 10, route->y + 10};

  Program program({"--seed", "4242"});
  ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
  const QImage unpainted = program.Map();
  Xdotool({"windowfocus", "--sync", program.Window()});
  Xdotool({"key", "b", "bracketright", "bracketright"});  // paint mode, size 7
  program.Click(kestrava::window_test::CensusBox(8).center());
  const QPoint a = OnScreenMap(program, from);
  const QPoint b = OnScreenMap(program, to);
  Xdotool({"mousemove", QString::number(a.x()), QString::number(a.y()), "mousedown", "1",
           "mousemove", QString::number(b.x()), QString::number(b.y()), "mouseup", "1"});
  const QRgb orange = qRgb(255, 102, 0);
  ASSERT_TRUE(PollUntil([&] { return program.Map().pixel(route->x, route->y) == orange; }))
      << "the stroke did not paint the route";
  const QImage painted = program.Map();
  Keep(Screen(), "window-painted");

  // Undo and redo, each a whole stroke.
  Xdotool({"key", "ctrl+z"});
  EXPECT_TRUE(PollUntil([&] { return program.Map() == unpainted; })) << "undo left the stroke";
  Keep(Screen(), "window-undone");
  Xdotool({"key", "ctrl+shift+z"});
  EXPECT_TRUE(PollUntil([&] { return program.Map() == painted; })) << "Ctrl+Shift+Z did not redo";
  Xdotool({"key", "ctrl+z", "ctrl+y"});
  EXPECT_TRUE(PollUntil([&] { return program.Map() == painted; })) << "Ctrl+Y did not redo";

  const QString saved = QDir::current().absoluteFilePath(QStringLiteral("x-painted.png"));
  SaveThroughDialog(program, saved);
  ASSERT_TRUE(QFile::exists(saved));
  kestrava::World expected(builtIn, kestrava::RunState{4242, 0, 0, {}});
  expected.Step();  // the first activation's generation
  std::set<std::pair<int, int>> under;
  bool crossesRoute = false;
  kestrava::ForEachLinePoint(from, to, [&](kestrava::MapPoint p) {
    for (const kestrava::Offset& o : kestrava::Footprint(7)) under.insert({p.x + o.dx, p.y + o.dy});
  });
  std::vector<kestrava::PixelWrite> writes;
  for (const auto& [x, y] : under) {
    crossesRoute = crossesRoute || expected.Map().Pixel(x, y) == kestrava::kRoute;
    writes.push_back({x, y, kestrava::kFactions[7].colour});
  }
  EXPECT_TRUE(crossesRoute);
  expected.Paint(writes);
  const kestrava::MapOrSave save = Load(saved);
  ASSERT_TRUE(save.state);
  EXPECT_EQ(save.map, expected.Map()) << "the save is not the map painted through World::Paint";
  EXPECT_EQ(*save.state, expected.State());

  // Twelve more generations in the window and in kestrava-sim from the save.
  Xdotool({"windowfocus", "--sync", program.Window()});
  for (int i = 0; i < 12; ++i) Xdotool({"key", "space"});
  const QString later = QDir::current().absoluteFilePath(QStringLiteral("x-painted-later.png"));
  SaveThroughDialog(program, later);
  ASSERT_TRUE(QFile::exists(later));
  const QString simOut = QDir::current().absoluteFilePath(QStringLiteral("x-painted-sim.png"));
  QProcess sim;
  sim.start(QStringLiteral(KESTRAVA_SIM_EXE),
            {"--map", saved, "--generations", "12", "--quiet", "--out", simOut});
  ASSERT_TRUE(sim.waitForFinished(30000));
  ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
  QFile windowFile(later);
  QFile simFile(simOut);
  ASSERT_TRUE(windowFile.open(QIODevice::ReadOnly) && simFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(kestrava::WithoutHistory(windowFile.readAll()),
            kestrava::WithoutHistory(simFile.readAll()))
      << "kestrava-sim did not continue the painted save as the window did";
  // The window's save tells its story, the stroke included: played again, it ends as saved.
  QProcess replay;
  replay.start(QStringLiteral(KESTRAVA_SIM_EXE), {"--replay", later, "--quiet"});
  ASSERT_TRUE(replay.waitForFinished(30000));
  EXPECT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().toStdString();
}

// The timeline beside the map, dragged with the real pointer from its knob at the end to its
// top: the world goes back to the first generation, the built-in map as it is, and the knob's
// ink moves with it.
TEST(XWindowTest, DraggingTheTimelineGoesBack) {
  Program program({"--seed", "4242"});
  ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
  Xdotool({"windowfocus", "--sync", program.Window()});
  for (int i = 0; i < 30; ++i) Xdotool({"key", "space"});
  const QImage builtIn =
      QImage(QStringLiteral(KESTRAVA_MAP_BMP)).convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(PollUntil([&] { return program.Map() != builtIn; }));
  const auto bar = [&] {
    return Screen().copy(kestrava::kTimelineArea.translated(program.Position()));
  };
  // The knob: the first row of the bar inked across.
  const auto knobRow = [](const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
      bool inked = true;
      for (int x = 0; x < image.width(); ++x) inked = inked && qGray(image.pixel(x, y)) < 80;
      if (inked) return y;
    }
    return -1;
  };
  ASSERT_TRUE(PollUntil([&] { return knobRow(bar()) > kestrava::kTimelineArea.height() - 10; }))
      << "no knob at the end of the bar: " << knobRow(bar());
  Keep(Screen(), "window-timeline-end");
  const QPoint knob =
      kestrava::kTimelineArea.topLeft() +
      QPoint(kestrava::kTimelineArea.width() / 2, kestrava::kTimelineArea.height() - 2);
  program.Drag(knob, QPoint(0, -kestrava::kTimelineArea.height() - 20), 1);
  EXPECT_TRUE(PollUntil([&] { return program.Map() == builtIn; }))
      << "the drag did not go back to the first generation";
  EXPECT_TRUE(PollUntil([&] { return knobRow(bar()) == 0; })) << knobRow(bar());
  Keep(Screen(), "window-timeline-start");
}

// kestrava-sim's save of a game on the built-in map names the map; given to --map, the window
// finds it in its own and goes back through the game: Home shows the map as it is.
TEST(XWindowTest, ASimulatorSaveOnTheCommandLineGoesBackToItsStart) {
  const QString saved = QDir::current().absoluteFilePath(QStringLiteral("x-sim-story.png"));
  QProcess sim;
  sim.start(QStringLiteral(KESTRAVA_SIM_EXE),
            {"--seed", "31", "--generations", "40", "--quiet", "--out", saved});
  ASSERT_TRUE(sim.waitForFinished(30000));
  ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
  Program program({"--map", saved});
  ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
  const QImage builtIn =
      QImage(QStringLiteral(KESTRAVA_MAP_BMP)).convertToFormat(QImage::Format_RGB32);
  ASSERT_NE(program.Map(), builtIn);
  Xdotool({"windowfocus", "--sync", program.Window()});
  Xdotool({"key", "Home"});
  EXPECT_TRUE(PollUntil([&] { return program.Map() == builtIn; })) << "Home did not go back";
  // Back at the save's generation (the first activation ran one more): its own picture.
  for (int i = 0; i < 40; ++i) Xdotool({"key", "Right"});
  const QImage savedMap = QImage(saved).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(PollUntil([&] { return program.Map() == savedMap; }))
      << "forty steps on from the start are not the save";
}

// The wheel zooms around the pointer: at 4x each map pixel is a sharp 4 x 4 square on the
// screen; Ctrl+0 shows the whole map again; W rings the wanderer.
TEST(XWindowTest, WheelZoomShowsEachMapPixelAsASquare) {
  Program program({"--seed", "99"});
  ASSERT_TRUE(PollUntil([&] { return SeaShare(program.Map()) > 0.3; }));
  const QImage whole = program.Map();
  const QPoint centre = program.Position() + kMapArea.center() + QPoint(1, 1);  // (320, 256)
  Xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "4",
           "sleep", "0.2", "click", "4"});
  // Around (320, 256) at 4x the area shows map columns 240-399 and rows 192-319.
  const auto squares = [&](const QImage& zoomed) {
    int wrong = 0;
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 640; ++x)
        wrong += zoomed.pixel(x, y) != whole.pixel(240 + x / 4, 192 + y / 4);
    return wrong;
  };
  ASSERT_TRUE(PollUntil([&] { return squares(program.Map()) == 0; }))
      << squares(program.Map()) << " screen pixels differ from 4 x 4 squares of the map";
  Keep(Screen(), "window-zoom-4x");
  Xdotool({"windowfocus", "--sync", program.Window()});
  Xdotool({"key", "ctrl+0"});
  EXPECT_TRUE(PollUntil([&] { return program.Map() == whole; })) << "Ctrl+0 left the zoom";

  Xdotool({"key", "w"});
  const auto ringPixels = [&] {
    const QImage map = program.Map();
    int count = 0;
    for (int y = 0; y < map.height(); ++y)
      for (int x = 0; x < map.width(); ++x) count += map.pixel(x, y) == qRgb(255, 255, 0);
    return count;
  };
  EXPECT_TRUE(PollUntil([&] { return ringPixels() > 20; })) << "W showed no ring";
  Keep(Screen(), "window-wanderer-marked");
  EXPECT_TRUE(PollUntil([&] { return ringPixels() == 0; }, 5000)) << "the ring stayed";
}
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
