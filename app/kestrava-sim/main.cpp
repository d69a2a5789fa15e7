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
#include "SaveFile.h"
#include "Summary.h"
#include "Sweep.h"

namespace kestrava::simcli {
namespace {

constexpr const char* kBuiltInMap = "the built-in world map";

MapOrSave LoadMap(const Options& options) {
  if (options.mapFile) {
    try {
      return LoadMapOrSave(*options.mapFile, options.pictureOnly);
    } catch (const SaveStateError& e) {
      throw IoError(std::string(e.what()) + " (--plain opens its picture alone as a plain map)");
    }
  }
  try {
    return {DecodeMap(kestrava::EmbeddedMapBytes(), kBuiltInMap), std::nullopt};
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
  MapOrSave loaded = LoadMap(options);
  Raster& map = loaded.map;
  const RunState begin = StartingState(options, loaded.state, RandomSource::ClockSeed());
  const Switches& switches = begin.switches;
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
  result.startSeed = begin.generator;
  RandomSource random(result.startSeed);
  Progress progress(options.generations, !options.quiet && ::isatty(STDERR_FILENO));

  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t g = 1; g <= options.generations; ++g) {
    result.census = SweepGeneration(map, random, switches);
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
    // A PNG is a save: it carries the state to go on from.
    const RunState end{random.Seed(), begin.generation + options.generations,
                       static_cast<int>((begin.censusPhase + options.generations) % kCensusPeriod),
                       switches};
    out->Write(FormatOfName(*options.outFile) == ImageFormat::Png
                   ? EncodeSave(map, end)
                   : EncodeRaster(map, ImageFormat::Bmp));
    out->Commit();
  }
  if (census) census->Commit();
  if (plot) {
    const PlotTitle title{MapName(options), result.startSeed, result.generations, switches};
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
