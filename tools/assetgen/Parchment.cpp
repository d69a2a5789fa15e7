/*
 * Supplies the shared look of the pictures: a parchment tone computed per point from two noise
 * fields, and a font family loaded once and reused for each requested size.
 */
#include "Parchment.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "Noise.h"

namespace kestrava::assetgen {
namespace {

constexpr const char* kGothicFiles[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/ipafont-gothic/ipag.ttf",
};

int Clamp(double v) { return std::clamp(static_cast<int>(v + 0.5), 0, 255); }

}  // namespace

QColor ParchmentTone(int x, int y) {
  static const Noise mottle(911);
  static const Noise fibre(912);
  const double m = 5.0 * mottle.Fractal(x / 40.0, y / 40.0, 4);
  // Dividing y by 9 but x by 3 stretches this noise into upright streaks.
  const double f = 3.0 * fibre.Fractal(x / 3.0, y / 9.0, 2);
  const double d = m + f;
  // Blue moves by only 0.8 of the shift: d = -5 gives (225, 209, 161).
  return QColor(Clamp(kParchment.red() + d), Clamp(kParchment.green() + d),
                Clamp(kParchment.blue() + d * 0.8));
}

QFont GothicFont(int pixelSize) {
  // Stays empty after a failed load, so the next call tries the files again.
  static QString family;
  if (family.isEmpty()) {
    for (const char* file : kGothicFiles) {
      const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
      if (id < 0) continue;
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      if (!families.isEmpty()) {
        family = families.front();
        break;
      }
    }
    if (family.isEmpty())
      throw std::runtime_error(std::string(kGothicFiles[0]) +
                               ": cannot load the IPA gothic font (install fonts-ipafont-gothic)");
  }
  QFont font(family);
  font.setPixelSize(pixelSize);
  // Stops Qt from borrowing glyphs this face lacks from another font.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

}  // namespace kestrava::assetgen
