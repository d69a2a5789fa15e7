// Any input is either read or refused with DescriptionError; nothing is read outside the input.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "ComponentReader.h"
#include "Fixtures.h"
#include "ResData.h"
#include "StreamingError.h"
#include "WidgetBinding.h"

namespace {

// Built on the first call and kept for the whole process, so the inputs share one set of
// registrations.
kestrava::ComponentRegistry& Registry() {
  static kestrava::ComponentRegistry registry = [] {
    kestrava::ComponentRegistry r;
    r.Register<TFixtureForm>();
    r.Register<TFixtureControl>();
    r.Register<TFixtureTimer>();
    r.Register<TResData>();
    return r;
  }();
  return registry;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The final 0 keeps a platform already set in the environment; offscreen is the fallback and
  // needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt needs the application object before the first widget is built, and static keeps it alive
  // across inputs.
  static QApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input is read in both modes, and a refusal in the first does not stop the second.
  for (const bool skipUnregistered : {false, true}) {
    try {
      kestrava::ReadRootComponent({data, size},
                                  {&Registry(), skipUnregistered, &kestrava::Widgets()});
    } catch (const kestrava::DescriptionError&) {
    }
  }
  return 0;
}
