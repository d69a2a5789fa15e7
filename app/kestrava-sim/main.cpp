// kestrava-sim: the game without a window. Same map, seed and switches give the same
// raster and census, byte for byte, as the window would.
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include <unistd.h>

#include "Bmp.h"
#include "Files.h"
#include "Options.h"
#include "Progress.h"
#include "Summary.h"
#include "Sweep.h"

namespace kestrava::simcli {
namespace {

Raster LoadMap(const Options& options) {
  if (!options.mapFile) throw UsageError("--map FILE is required");
  const auto bytes = ReadWholeFile(*options.mapFile);
  try {
    return ReadBmp(bytes, *options.mapFile);
  } catch (const BmpError& e) {
    throw IoError(e.what());
  }
}

int Run(const Options& options) {
  Raster map = LoadMap(options);
  // Opened before the run, so a bad path fails at once and not after a long run.
  std::optional<AtomicFile> census;
  if (options.censusFile) {
    census.emplace(*options.censusFile);
    census->Write(CensusCsvHeader());
  }
  std::optional<AtomicFile> out;
  if (options.outFile) out.emplace(*options.outFile);

  RunResult result;
  result.startSeed = options.seed ? *options.seed : RandomSource::ClockSeed();
  RandomSource random(result.startSeed);
  Progress progress(options.generations, !options.quiet && ::isatty(STDERR_FILENO));

  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t g = 1; g <= options.generations; ++g) {
    result.census = SweepGeneration(map, random, options.switches);
    if (census) census->Write(CensusCsvLine(g, result.census));
    progress.Update(g);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish();
  result.generations = options.generations;
  result.finalSeed = random.Seed();

  if (out) {
    out->Write(WriteBmp(map));
    out->Commit();
  }
  if (census) census->Commit();
  if (!options.quiet) PrintSummary(std::cout, result);
  return 0;
}

}  // namespace
}  // namespace kestrava::simcli

int main(int argc, char** argv) {
  using namespace kestrava::simcli;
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
  } catch (const IoError& e) {
    std::cerr << "kestrava-sim: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kestrava-sim: " << e.what() << "\n";
    return 1;
  }
}
