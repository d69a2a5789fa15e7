// The committed pictures against the generator that draws them, and the desktop icons against
// what makes an icon look blurred: a picture resampled from another size.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Legend.h"

namespace {

const QString kAssets = QStringLiteral(KESTRAVA_ASSETS_DIR);

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Antialiased drawing rounds differently from one processor to another (Qt picks its vector
// paths when it runs), by a level of a channel here and there. So a drawn picture matches its
// committed copy when the bytes are the same, or when both are pictures of one size whose
// channels are nowhere more than kRounding apart. The map is drawn in exact colours that the
// rules read: it must be the same bytes. Returns an empty string on a match, else the fault.
constexpr int kRounding = 2;

std::string Mismatch(const QString& drawn, const QString& committed, bool exact) {
  const QByteArray bytes = Bytes(committed);
  if (bytes.isEmpty()) return "is missing or empty";
  if (Bytes(drawn) == bytes) return "";
  if (exact) return "differs";
  const QImage a = QImage(drawn).convertToFormat(QImage::Format_ARGB32);
  const QImage b = QImage(committed).convertToFormat(QImage::Format_ARGB32);
  if (a.isNull() || b.isNull()) return "differs (not a picture to compare by its pixels)";
  if (a.size() != b.size()) return "differs in size";
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (const int shift : {0, 8, 16, 24})
        worst = std::max(worst, std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)));
    }
  }
  if (worst > kRounding) return "differs by up to " + std::to_string(worst) + " in a channel";
  return "";
}

TEST(CommittedPictures, AreWhatTheGeneratorDrawsNow) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  QProcess generator;
  generator.start(QStringLiteral(KESTRAVA_ASSETGEN), {out.path()});
  ASSERT_TRUE(generator.waitForFinished(60000));
  ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

  int compared = 0;
  for (QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString drawn = it.next();
    const QString name = QDir(out.path()).relativeFilePath(drawn);
    const std::string fault = Mismatch(drawn, kAssets + '/' + name, name == "Map.bmp");
    EXPECT_EQ(fault, "") << "assets/" << name.toStdString() << " " << fault
                         << " from what kestrava-assetgen draws: rebuild the assets";
    ++compared;
  }
  EXPECT_GT(compared, 0) << "the generator wrote nothing";
  // An icon the generator no longer draws would still be installed.
  for (const QString& name : QDir(kAssets + "/icons").entryList(QDir::Files))
    EXPECT_TRUE(QFile::exists(out.path() + "/icons/" + name))
        << "assets/icons/" << name.toStdString();
}

int Count(const QImage& icon, QRgb colour) {
  int n = 0;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) n += icon.pixel(x, y) == colour;
  return n;
}

class DesktopIcon : public testing::TestWithParam<int> {};

TEST_P(DesktopIcon, IsDrawnAtItsOwnSize) {
  const int size = GetParam();
  const QImage icon = QImage(kAssets + QStringLiteral("/icons/kestrava-%1.png").arg(size))
                          .convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(size, size));

  // Partly covered pixels lie on the round outline only: a picture scaled up from a smaller
  // one has a soft band several pixels wide.
  const double centre = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int alpha = qAlpha(icon.pixel(x, y));
      const double r = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      if (alpha > 0 && alpha < 255) {
        ASSERT_GT(r, centre - 1.5) << "soft pixel inside the outline at " << x << "," << y;
      }
      if (r < centre - 1.5) {
        ASSERT_EQ(alpha, 255) << "hole at " << x << "," << y;
      }
    }

  // Scaled down, thin bands and dots blend into their neighbours and their exact colours are
  // lost: the gilt ring, the three towns and the wanderer keep theirs at every size.
  EXPECT_GT(Count(icon, qRgb(214, 168, 70)), size) << "gilt ring";
  for (const int faction : {0, 4, 7}) {
    const kestrava::Rgb c = kestrava::kFactions[faction].colour;
    EXPECT_GT(Count(icon, qRgb(c.r, c.g, c.b)), 0) << "town of faction " << faction + 1;
  }
  const int wanderer = std::max(1, static_cast<int>(std::lround(size / 16.0)));
  EXPECT_EQ(Count(icon, qRgb(255, 255, 255)), wanderer * wanderer) << "the wanderer";
}

INSTANTIATE_TEST_SUITE_P(EverySize, DesktopIcon, testing::Values(16, 32, 48, 64, 128, 256),
                         [](const auto& test) { return std::to_string(test.param) + "px"; });

TEST(ProgramIcon, IsOpaqueOrTransparentOnly) {
  // The Windows icon file keeps a one-bit mask, so the window's icon has no soft edge either.
  const QImage icon = QImage(kAssets + "/kestrava.png").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int alpha = qAlpha(icon.pixel(x, y));
      ASSERT_TRUE(alpha == 0 || alpha == 255) << x << "," << y;
    }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
