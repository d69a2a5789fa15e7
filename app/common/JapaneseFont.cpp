#include "JapaneseFont.h"

#include <QFontDatabase>

namespace kestrava {
namespace {

// Installed by tools/install-deps.sh (fonts-ipafont-gothic); loaded by file where the font
// database does not list them.
constexpr const char* kJapaneseFontFiles[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
};

}  // namespace

QString DescriptionFontFamily() { return QStringLiteral("ＭＳ Ｐゴシック"); }

QStringList JapaneseStandInFamilies() {
  return {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
          QStringLiteral("Noto Sans CJK JP")};
}

QString JapaneseFamily() {
  for (const QString& family : JapaneseStandInFamilies()) {
    if (QFontDatabase::hasFamily(family)) return family;
  }
  for (const char* file : kJapaneseFontFiles) {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    // addApplicationFont gives -1 for a file it cannot load; such a file, or one that lists no
    // families, is passed over for the next.
    if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
      return QFontDatabase::applicationFontFamilies(id).front();
  }
  return QString();
}

}  // namespace kestrava
