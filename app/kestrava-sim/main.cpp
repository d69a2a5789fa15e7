// kestrava-sim: the game without a window. Same map, seed and switches give the same
// raster and census, byte for byte, as the window would.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "CensusSeries.h"
#include "EmbeddedMap.h"
#include "Files.h"
#include "FrameWriter.h"
#include "MapFile.h"
#include "OffscreenGui.h"
#include "Options.h"
#include "Plot.h"
#include "Progress.h"
#include "QtMessages.h"
#include "Summary.h"
#include "Sweep.h"
#include "TournamentCommand.h"
#include "TournamentSummary.h"

namespace kestrava::simcli {
namespace {

constexpr const char* kBuiltInMap = "the built-in world map";

Raster LoadMap(const Options& options) {
  if (options.mapFile) return LoadMapFile(*options.mapFile);
  try {
    return DecodeMap(kestrava::EmbeddedMapBytes(), kBuiltInMap);
  } catch (const IoError&) {
    throw;
  } catch (const std::exception& e) {
    throw IoError(std::string(kBuiltInMap) + ": " + e.what());
  }
}

std::string MapName(const Options& options) {
  return options.mapFile ? std::filesystem::path(*options.mapFile).filename().string()
                         : kBuiltInMap;
}

int Run(const Options& options) {
  if (!options.tallyFiles.empty()) {
    std::optional<std::string> fingerprint;
    if (options.mapFile) fingerprint = MapFingerprint(LoadMap(options));
    return RunTallyCommand(options, fingerprint);
  }
  Raster map = LoadMap(options);
  if (options.seeds) return RunTournamentCommand(options, map, MapName(options), [] { return 0; });
  // Text on the chart needs Qt's GUI side; a run without a chart never starts it.
  std::unique_ptr<OffscreenGui> gui;
  if (options.plotFile) gui = std::make_unique<OffscreenGui>();

  // Outputs are opened before the run, so a bad path fails at once and not after a long run.
  std::optional<AtomicFile> census;
  if (options.censusFile) {
    census.emplace(*options.censusFile);
    census->Write(CensusCsvHeader());
  }
  std::optional<AtomicFile> out;
  if (options.outFile) out.emplace(*options.outFile);
  std::optional<AtomicFile> plot;
  std::optional<CensusSeries> series;
  if (options.plotFile) {
    plot.emplace(*options.plotFile);
    series.emplace(options.generations, kPlotColumns);
  }
  std::optional<FrameWriter> frames;
  if (options.framesDir) frames.emplace(*options.framesDir, options.every, options.generations);

  RunResult result;
  result.startSeed = options.seed ? *options.seed : RandomSource::ClockSeed();
  RandomSource random(result.startSeed);
  Progress progress(options.generations, !options.quiet && ::isatty(STDERR_FILENO));

  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t g = 1; g <= options.generations; ++g) {
    result.census = SweepGeneration(map, random, options.switches);
    if (census) census->Write(CensusCsvLine(g, result.census));
    if (series) series->Add(g, result.census);
    if (frames) frames->After(g, map);
    progress.Update(g);
  }
  if (frames) frames->Finish();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish();
  result.generations = options.generations;
  result.finalSeed = random.Seed();

  if (out) {
    out->Write(EncodeRaster(map, FormatOfName(*options.outFile)));
    out->Commit();
  }
  if (census) census->Commit();
  if (plot) {
    const PlotTitle title{MapName(options), result.startSeed, result.generations, options.switches};
    plot->Write(EncodePng(DrawCensusPlot(*series, title)));
    plot->Commit();
  }
  if (!options.quiet) PrintSummary(std::cout, result);
  return 0;
}

}  // namespace
}  // namespace kestrava::simcli

int main(int argc, char** argv) {
  using namespace kestrava::simcli;
  ShowQtErrorsOnly();
  try {
    const Options options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << UsageText();
      return 0;
    }
    return Run(options);
  } catch (const UsageError& e) {
    std::cerr << "kestrava-sim: " << e.what() << "\n" << UsageText();
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "kestrava-sim: " << e.what() << "\n";
    return 1;
  }
}
