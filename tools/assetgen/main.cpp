// kestrava-assetgen ASSETS_DIR [PREVIEW_DIR]: draws the map, the skin, the three buttons and
// the icons (the program's, and ASSETS_DIR/icons/ for the desktop) into ASSETS_DIR, and PNG
// previews of the map and the skin into PREVIEW_DIR.
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "Bmp.h"
#include "Buttons.h"
#include "Icon.h"
#include "Output.h"
#include "RasterImage.h"
#include "Skin.h"
#include "WorldMap.h"

namespace {

using namespace kestrava;
using namespace kestrava::assetgen;

// Dividing a count by a hundredth of the map's pixels gives its percentage. The factions are
// summed into one figure.
void PrintCounts(const WorldCounts& n) {
  const double all = kMapWidth * kMapHeight / 100.0;
  int factions = 0;
  for (int c : n.factions) factions += c;
  std::printf("sea %d (%.1f%%), mountain %d (%.1f%%), open land %d (%.1f%%), route %d (%.1f%%),\n",
              n.sea, n.sea / all, n.mountain, n.mountain / all, n.openLand, n.openLand / all,
              n.route, n.route / all);
  std::printf("factions %d (%.1f%%), inert %d\n", factions, factions / all, n.inert);
}

// The window as a player first sees it: the skin with the map and the buttons in place, the
// cut-away colour transparent.
QImage WindowPreview(const QImage& skin, const Raster& map) {
  QImage shown = skin.convertToFormat(QImage::Format_ARGB32);
  QPainter p(&shown);
  p.drawImage(kMapLeft, kMapTop, ImageView(map));
  // Matched by index with kButtonPictures, so the order must agree and there must be a place for
  // each picture. Just the leftmost 57 columns of a picture are drawn.
  const QPoint places[] = {{680, 516}, {680, 532}, {776, 528}};
  for (std::size_t i = 0; i < kButtonPictures.size(); ++i)
    p.drawImage(places[i], DrawButton(kButtonPictures[i]), QRect(0, 0, 57, kButtonHeight));
  // The painter is closed before the loop writes pixels straight into the same image.
  p.end();
  // The test reads the untouched skin, not the composed picture, so the window's outline comes
  // from the skin alone and a map or button pixel of that colour would not be cut.
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (skin.pixel(x, y) == kCutAway) shown.setPixel(x, y, qRgba(0, 0, 0, 0));
  return shown;
}

// Files are written as they are made, so an exception part way leaves the earlier ones in place.
void Generate(const QDir& assets, const QString& previews) {
  // Both folders are made before the costly painting, so a bad path fails early. An empty previews
  // name means none are wanted.
  for (const QString& dir : {assets.path(), previews})
    if (!dir.isEmpty() && !QDir().mkpath(dir))
      throw std::runtime_error(dir.toStdString() + ": cannot create the folder");
  const Raster map = PaintWorld();
  PrintCounts(CountGround(map));
  SaveBytes(assets.filePath("Map.bmp"), MapFileBytes(map));

  const QImage skin = DrawSkin();
  SaveBytes(assets.filePath("Skin.bmp"), WriteBmp(RasterOf(skin)));
  for (const ButtonPicture& b : kButtonPictures)
    SaveBytes(assets.filePath(b.file), WriteBmp(RasterOf(DrawButton(b))));

  const QImage icon = DrawProgramIcon();
  SaveBytes(assets.filePath("kestrava.ico"), IconFileBytes(icon));
  SavePng(assets.filePath("kestrava.png"), icon);
  const QDir icons(assets.filePath("icons"));
  if (!QDir().mkpath(icons.path()))
    throw std::runtime_error(icons.path().toStdString() + ": cannot create the folder");
  for (const int size : kDesktopIconSizes)
    SavePng(icons.filePath(QStringLiteral("kestrava-%1.png").arg(size)), DrawIcon(size));

  if (!previews.isEmpty()) {
    const QDir out(previews);
    SavePng(out.filePath("map.png"), ImageView(map));
    SavePng(out.filePath("skin.png"), WindowPreview(skin, map));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QGuiApplication is constructed, as that is when Qt picks its platform
  // plugin; offscreen lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Checked after Qt has removed its own options from argc. Wrong usage exits with 2, a failed run
  // with 1.
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: kestrava-assetgen ASSETS_DIR [PREVIEW_DIR]\n");
    return 2;
  }
  try {
    const QString previews = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    Generate(QDir(QString::fromLocal8Bit(argv[1])), previews);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrava-assetgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
