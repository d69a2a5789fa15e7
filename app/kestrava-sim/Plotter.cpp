#include "Plotter.h"

#include <cstring>
#include <filesystem>

#include "Files.h"

#if !defined(KESTRAVA_PLOTS_LINKED)
#include <dlfcn.h>
#endif

namespace kestrava::simcli {
namespace {

#if defined(KESTRAVA_PLOTS_LINKED)
const PlotEntry* LoadEntry() { return kestrava_plot_entry(); }
#else
// The module lies where the build put it beside the program, as the installed one does:
// KESTRAVA_PLOT_MODULE is its path from the program's folder.
const PlotEntry* LoadEntry() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    throw IoError("the charts' module cannot be found: /proc/self/exe: " + error.message());
  const std::string module = (program.parent_path() / KESTRAVA_PLOT_MODULE).lexically_normal();
  // Bound at once, so that a module that does not fit fails here, before the run; never
  // closed, since Qt's libraries are not made to be unloaded.
  void* const handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw IoError("the charts cannot be drawn: " + std::string(::dlerror()));
  using EntryFunction = const PlotEntry* (*)();
  const auto entry = reinterpret_cast<EntryFunction>(::dlsym(handle, "kestrava_plot_entry"));
  if (entry == nullptr) throw IoError(module + ": not the charts' module of kestrava-sim");
  const PlotEntry* const plots = entry();
  if (std::strcmp(plots->version, KESTRAVA_VERSION) != 0)
    throw IoError(module + ": the charts' module of version " + plots->version + ", not " +
                  KESTRAVA_VERSION);
  return plots;
}
#endif

}  // namespace

Plotter::Plotter() {
  static const PlotEntry* const loaded = LoadEntry();
  entry_ = loaded;
  entry_->startGui();
}

Plotter::~Plotter() { entry_->stopGui(); }

}  // namespace kestrava::simcli
