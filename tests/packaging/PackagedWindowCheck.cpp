// packaged_window_check KESTRAVA: runs an installed window program on the current X display,
// waits until its first generation is painted (the map shows its sea), presses its exit button
// and expects status 0. Exits 1, saying what went wrong, otherwise.
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "Legend.h"
#include "WindowGeometry.h"

namespace {

using kestrava::kMapArea;
// Measured from the window's top left corner, while xdotool clicks in screen coordinates, so Check
// adds the two: for a window at (100, 50) the click lands on (896, 586).
const QPoint kExit{776 + 20, 528 + 8};

QString Xdotool(const QStringList& args) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), args);
  // The wait is false for a program that cannot be started as well as for one still running after
  // 20 seconds, which also bounds a search whose window never appears.
  if (!xdotool.waitForFinished(20000) || xdotool.exitCode() != 0)
    throw std::runtime_error("xdotool " + args.join(' ').toStdString() + " failed");
  return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

QPoint Position(const QString& window) {
  QPoint at;
  // The answer comes as lines such as X=100; a coordinate without a line stays 0.
  for (const QString& line : Xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
    if (line.startsWith("X=")) at.setX(line.mid(2).toInt());
    if (line.startsWith("Y=")) at.setY(line.mid(2).toInt());
  }
  return at;
}

bool MapShowsSea(QPoint window) {
  const QImage map = QGuiApplication::primaryScreen()
                         ->grabWindow(0, window.x() + kMapArea.x(), window.y() + kMapArea.y(),
                                      kMapArea.width(), kMapArea.height())
                         .toImage();
  const QRgb sea = qRgb(kestrava::kSea.r, kestrava::kSea.g, kestrava::kSea.b);
  int seen = 0, samples = 0;
  for (int y = 0; y < map.height(); y += 8)
    for (int x = 0; x < map.width(); x += 8, ++samples) seen += map.pixel(x, y) == sea;
  // Whole-number form of more than 30 %: of 1,000 samples 301 pass and 300 do not. An empty grab
  // gives 0 > 0, which is false, so Check goes on polling.
  return seen * 10 > samples * 3;  // the world map is about 70 % sea; the bare skin has none
}

void Check(const QString& program) {
  QProcess window;
  window.setProcessChannelMode(QProcess::ForwardedChannels);
  window.start(program, {});
  if (!window.waitForStarted(10000)) throw std::runtime_error("the program did not start");
  const QString id = Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Kestrava$"});
  // The search may print several ids, one a line, and the first is taken. The position is read
  // once, so the window must stay where it is until the click.
  const QPoint at = Position(id.section('\n', 0, 0));

  QDeadlineTimer deadline(20000);
  while (!MapShowsSea(at)) {
    if (deadline.hasExpired()) throw std::runtime_error("the first generation was not painted");
    QThread::msleep(50);
  }
  Xdotool({"mousemove", QString::number(at.x() + kExit.x()), QString::number(at.y() + kExit.y()),
           "click", "1"});
  if (!window.waitForFinished(10000)) {
    window.kill();
    // Waits for the killed process to be gone before the throw destroys its QProcess.
    window.waitForFinished();
    throw std::runtime_error("the exit button did not end the program");
  }
  // A crash leaves no meaningful exit code, so the way the program ended is tested too.
  if (window.exitStatus() != QProcess::NormalExit || window.exitCode() != 0)
    throw std::runtime_error("the program ended with status " + std::to_string(window.exitCode()));
}

}  // namespace

int main(int argc, char** argv) {
  // Qt takes the options it knows out of argc and argv here, so the count below sees only what is
  // left.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: packaged_window_check KESTRAVA\n");
    return 2;
  }
  try {
    Check(QString::fromLocal8Bit(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "packaged_window_check: %s: %s\n", argv[1], e.what());
    return 1;
  }
  std::printf("%s: painted its first generation and exited with status 0\n", argv[1]);
  return 0;
}
