#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kestrava {

void InstallTranslations() {
  auto* qt = new QTranslator(QCoreApplication::instance());
  // Missing Qt translations only leave Qt's own texts in English.
  if (qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
  }
  auto* own = new QTranslator(QCoreApplication::instance());
  if (own->load(QStringLiteral(":/kestrava/i18n/kestrava_ja.qm"))) {
    QCoreApplication::installTranslator(own);
  }
}

}  // namespace kestrava
