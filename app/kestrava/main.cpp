/*
 * Reads the command line and loads the optional map before any Qt application exists, so help,
 * usage errors and unloadable maps end the process first, with status 0, 2 and 1. The loaded map
 * and the starting state derived from it then go to the form, which is filled before it is shown.
 * After the event loop ends, the form is torn down and the loop's status passes through the
 * stop-signal code to become the exit status.
 */
#include <QApplication>
#include <QIcon>
#include <iostream>
#include <memory>
#include <optional>

#include "DisplayGuard.h"
#include "ErrorBox.h"
#include "Form1Factory.h"
#include "SaveFile.h"
#include "StopSignals.h"
#include "Translations.h"
#include "WindowGeometry.h"
#include "WindowOptions.h"

int main(int argc, char** argv) {
  kestrava::WindowOptions options;
  try {
    options = kestrava::ParseWindowOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const kestrava::UsageError& e) {
    std::cerr << "kestrava: " << e.what() << "\n" << kestrava::WindowUsageText();
    return 2;
  }
  if (options.help) {
    std::cout << kestrava::WindowUsageText();
    return 0;
  }

  std::optional<kestrava::MapOrSave> map;
  try {
    if (options.mapFile) {
      map = kestrava::LoadMapOrSave(*options.mapFile, options.pictureOnly, kestrava::kMapAreaLimit);
      TForm1::CheckFitsWindow(map->map, *options.mapFile);
    }
  } catch (const kestrava::SaveStateError& e) {
    // This handler stands before the general one so that the hint about --plain goes only with
    // failures of the saved state.
    std::cerr << "kestrava: " << e.what() << " (--plain opens its picture alone as a plain map)\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kestrava: " << e.what() << "\n";
    return 1;
  }
  const kestrava::RunState start = kestrava::StartingState(options, map ? map->state : std::nullopt,
                                                           kestrava::RandomSource::ClockSeed());

  // Constructed before QApplication and told by Opened() once that constructor has returned, so it
  // spans the opening of the display.
  kestrava::DisplayGuard displayGuard;
  QApplication application(argc, argv);
  displayGuard.Opened();
  kestrava::InstallTranslations();
  QApplication::setApplicationName(QStringLiteral("Kestrava"));
  QApplication::setApplicationDisplayName(QStringLiteral("Kestrava"));
  QApplication::setApplicationVersion(QStringLiteral(KESTRAVA_VERSION));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/kestrava/kestrava.png")));
  // The window's close command ends the program through Form1's own exit path.
  QApplication::setQuitOnLastWindowClosed(false);

  // Declared after application, so it is destroyed first; widgets must not outlive the
  // QApplication.
  std::unique_ptr<TForm1> Form1;
  kestrava::RunHandler([&] { Form1 = kestrava::CreateForm1(); });
  if (!Form1) return 1;  // no window without its description; the error box said why
  // The story is taken only when the loaded state equals start; an empty state compares unequal.
  kestrava::RunHandler([&] {
    Form1->SetStartingWorld(map ? std::optional(std::move(map->map)) : std::nullopt, start);
    // A seed or switches given anew begin a new story at the save's picture.
    if (map && map->state == start)
      Form1->TakeStory(QString::fromStdString(*options.mapFile), *map);
    Form1->SetSpeed(options.speed);
  });

  kestrava::CloseOnStopSignals(*Form1);
  Form1->show();
  Form1->activateWindow();
  const int status = QApplication::exec();
  Form1->DoDestroy();
  return kestrava::ExitStatusAfterStopSignals(status);
}
