// GoogleTest on Qt's offscreen platform: a QApplication, with the program's translations,
// lives for the whole run.
#include <gtest/gtest.h>

#include <QApplication>

#include "Translations.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  kestrava::InstallTranslations();  // as the program does
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
