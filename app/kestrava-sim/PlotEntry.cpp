// The charts' module: Qt's GUI side behind PlotEntry.
#include <QBuffer>
#include <QImageWriter>
#include <memory>

#include "Files.h"
#include "OffscreenGui.h"
#include "Plot.h"
#include "PlotModule.h"
#include "QtMessages.h"
#include "TournamentPlot.h"

namespace kestrava::simcli {
namespace {

// Shared by StartGui and StopGui; charts are to be drawn between the two calls. Starts are not
// counted: one StopGui ends the GUI after any number of starts.
std::unique_ptr<OffscreenGui> gui;

std::vector<std::uint8_t> EncodePng(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image))
    throw IoError("PNG encoding failed: " + writer.errorString().toStdString());
  // Copied into a plain vector, so that callers of the module handle no Qt type.
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

void StartGui() {
  // Installed before the GUI is made, so that messages from its start are filtered too.
  ShowQtErrorsOnly();
  if (!gui) gui = std::make_unique<OffscreenGui>();
}

void StopGui() { gui.reset(); }

std::vector<std::uint8_t> CensusPng(const CensusSeries& series, const PlotTitle& title) {
  return EncodePng(DrawCensusPlot(series, title));
}

std::vector<std::uint8_t> TournamentPng(const Tally& tally, const TournamentKind& kind,
                                        const std::string& map) {
  return EncodePng(DrawTournamentPlot(tally, kind, map));
}

}  // namespace
}  // namespace kestrava::simcli

extern "C" [[gnu::visibility("default")]] const kestrava::simcli::PlotEntry* kestrava_plot_entry() {
  using namespace kestrava::simcli;
  // Filled by position, so the order must match PlotEntry's fields. The entry is static because
  // callers keep the pointer.
  static const PlotEntry entry{KESTRAVA_VERSION, StartGui, StopGui, CensusPng, TournamentPng};
  return &entry;
}
