// kestrava-sim: the game without a window. Same map, seed and switches give the same
// raster and census, byte for byte, as the window would.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "Bmp.h"
#include "BuiltInMap.h"
#include "CensusSeries.h"
#include "Files.h"
#include "GifWriter.h"
#include "Interrupt.h"
#include "MapCensus.h"
#include "MapFile.h"
#include "Options.h"
#include "OutputNames.h"
#include "PlotTitle.h"
#include "Plotter.h"
#include "Progress.h"
#include "Replay.h"
#include "RunHistory.h"
#include "SaveFile.h"
#include "SnapshotWriter.h"
#include "Summary.h"
#include "Sweep.h"
#include "TournamentCommand.h"
#include "TournamentSummary.h"
#include "World.h"

namespace kestrava::simcli {
namespace {

constexpr const char* kBuiltInMap = kBuiltInMapName;

MapOrSave LoadMap(const Options& options) {
  if (options.mapFile) {
    try {
      return LoadMapOrSave(*options.mapFile, options.pictureOnly);
    } catch (const SaveStateError& e) {
      throw IoError(std::string(e.what()) + " (--plain opens its picture alone as a plain map)");
    }
  }
  return {DecodeBuiltInMap(), std::nullopt, std::nullopt, {}};
}

std::string MapName(const Options& options) {
  return options.mapFile ? std::filesystem::path(*options.mapFile).filename().string()
                         : kBuiltInMap;
}

AtomicFile* OpenOutput(std::optional<AtomicFile>& file, const std::string& name) {
  if (IsStandardOutput(name)) {
    file.emplace(AtomicFile::StandardOutput{"standard output"});
  } else {
    file.emplace(name);
  }
  return &*file;
}

// The command that runs the generations left after an interruption, from the saved raster.
std::string ResumeCommand(const Options& options, const Switches& switches,
                          const RunResult& result) {
  if (!options.outFile || *options.outFile == kStandardOutputName)
    return "not possible here: give --out FILE to keep the raster a run can resume from";
  std::string command = "kestrava-sim --map " + ShellWord(*options.outFile) + " --seed " +
                        std::to_string(result.finalSeed) + " --generations " +
                        std::to_string(result.requested - result.generations);
  std::string doubled;
  for (int k = 0; k < kFactionCount; ++k) {
    if (!switches.doubleMove[k]) continue;
    if (!doubled.empty()) doubled += ',';
    doubled += std::to_string(k + 1);
  }
  if (!doubled.empty()) command += " --double " + doubled;
  if (switches.favour) command += " --favour";
  return command;
}

// A save counts its generations in a signed 64-bit number; a run that would pass it is
// refused before it starts, so no program writes a state it would refuse to read.
void CheckGenerationsFit(std::int64_t start, std::int64_t generations, const std::string& map) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  if (generations > kMost - start)
    throw IoError(map + ": the save is at generation " + std::to_string(start) + "; " +
                  std::to_string(generations) + " more would pass " + std::to_string(kMost) +
                  ", the most a save can count");
}

// A replay is one run of this program, so it is held to a run's length.
void CheckReplayFits(const Replay& replay) {
  if (replay.Generations() > kMaxGenerations)
    throw IoError(replay.Path() + ": its game runs " + std::to_string(replay.Generations()) +
                  " generations, more than one run of this program (" +
                  std::to_string(kMaxGenerations) + ")");
}

// A replay runs as a run from its history's start for as many generations as the save's game;
// the save counts as the map read, so that no output overwrites it.
Options ReplayOptions(const Options& given, const Replay& replay) {
  Options options = given;
  options.mapFile = replay.Path();
  options.generations = replay.Generations();
  return options;
}

// A save with its history; one too long to keep is left out, saying so.
std::vector<std::uint8_t> SaveWithHistory(const World& world, const SavedHistory& history,
                                          const std::string& name) {
  try {
    return EncodeSave(world.Map(), world.State(), &history);
  } catch (const HistoryChunkError& e) {
    std::cerr << "kestrava-sim: " << name << ": " << e.what()
              << "; the save is written without it\n";
    return EncodeSave(world.Map(), world.State());
  }
}

// The colours a run may paint beyond its starting raster's.
std::vector<Rgb> ColoursBeyondTheStart(const std::optional<Replay>& replay, const RunState& begin) {
  if (replay) return replay->ColoursBeyondTheStart();
  if (begin.switches.favour) return {kCapital.colour};
  return {};
}

int ReplayVerdict(const Replay::Verdict& verdict, const Options& options) {
  if (!verdict.matches) {
    std::cerr << "kestrava-sim: " << verdict.text << "\n";
    return 1;
  }
  if (!options.quiet)
    (WritesToStandardOutput(options) ? std::cerr : std::cout) << verdict.text << "\n";
  return 0;
}

int Run(const Options& given) {
  std::optional<Replay> replay;
  if (given.replayFile) {
    replay.emplace(*given.replayFile, DecodeBuiltInMap());
    CheckReplayFits(*replay);
  }
  const Options options = replay ? ReplayOptions(given, *replay) : given;
  if (!options.tallyFiles.empty()) {
    std::optional<Raster> map;
    if (options.mapFile) map = LoadMap(options).map;
    return RunTallyCommand(options, map);
  }
  CheckOutputNames(options);
  MapOrSave loaded = replay ? MapOrSave{replay->StartMap(), replay->StartState(), std::nullopt, {}}
                            : LoadMap(options);
  if (!loaded.historyFault.empty() && !options.quiet)
    std::cerr << "kestrava-sim: " << loaded.historyFault
              << "; its picture and state open without it, and a save of this run tells its "
                 "story from there on\n";
  // Every world of a tournament starts from the picture; its seeds and switches come from the
  // options.
  if (options.seeds)
    return RunTournamentCommand(options, loaded.map, MapName(options), InterruptSignal);
  const RunState begin = StartingState(options, loaded.state, RandomSource::ClockSeed());
  CheckGenerationsFit(begin.generation, options.generations, MapName(options));
  const Switches switches = begin.switches;
  // The chart needs Qt's GUI side; a run without one never loads it.
  std::optional<Plotter> plotter;
  if (options.plotFile) plotter.emplace();
  // A map with too many colours for a GIF is refused before anything runs.
  std::optional<GifWriter> gif;
  if (options.gifFile)
    gif.emplace(*options.gifFile, loaded.map, begin.generation,
                ColoursBeyondTheStart(replay, begin), options.every, options.gifScale);

  // Outputs are opened before the run, so a bad path fails at once and not after a long run.
  std::optional<AtomicFile> census;
  if (options.censusFile) OpenOutput(census, *options.censusFile)->Write(CensusCsvHeader());
  std::optional<AtomicFile> out;
  if (options.outFile) OpenOutput(out, *options.outFile);
  std::optional<RunHistory> history;
  if (out) history.emplace(loaded, begin, DecodeBuiltInMap());
  std::optional<AtomicFile> plot;
  std::optional<CensusSeries> series;
  if (options.plotFile) {
    OpenOutput(plot, *options.plotFile);
    series.emplace(options.generations, kPlotColumns);
  }
  std::optional<SnapshotWriter> snapshots;
  if (options.snapshotDir)
    snapshots.emplace(*options.snapshotDir, options.every, begin.generation + options.generations);

  RunResult result;
  result.requested = options.generations;
  result.startSeed = begin.generator;
  Progress progress(options.generations, !options.quiet && ::isatty(STDERR_FILENO));

  // The draws on a thread beside the sweep save a few hundredths of the time where a core is
  // free, for a good deal more processor time in all: asked for, not the default.
  World world(std::move(loaded.map), begin, options.sweep,
              options.threads == 2 ? DrawsMadeOn::OwnThread : DrawsMadeOn::SweepThread);
  if (replay) replay->After(world);
  // A run of no generations reports the map as it stands.
  result.census = MapCensus(world.Map());
  const auto start = std::chrono::steady_clock::now();
  // A stop signal ends the run between generations, so every output shows the last one.
  for (std::int64_t g = 1; g <= options.generations && InterruptSignal() == 0; ++g) {
    world.Step();
    if (replay) replay->After(world);
    if (history) history->After(world);
    if (gif) gif->After(world.Generation(), world.Map());
    result.census = world.LatestCensus();
    if (census) census->Write(CensusCsvLine(g, result.census));
    if (series) series->Add(g, result.census);
    if (snapshots) snapshots->After(world.Generation(), world.Map());
    result.generations = g;
    progress.Update(g);
  }
  if (snapshots) snapshots->Finish();
  if (gif) gif->Finish(world.Generation(), world.Map());
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish();
  result.finalSeed = world.Generator().Seed();
  const int stoppedBy = InterruptSignal();
  result.interrupted = stoppedBy != 0;
  if (result.interrupted)
    result.resume = replay ? "run the replay again: it goes from the game's start"
                           : ResumeCommand(options, switches, result);

  if (out) {
    // A PNG is a save: it carries the state to go on from.
    const bool toStandardOutput = IsStandardOutput(*options.outFile);
    if (toStandardOutput || FormatOfName(*options.outFile) == ImageFormat::Png)
      out->Write(SaveWithHistory(world, history->History(), *options.outFile));
    else
      WriteBmpTo(world.Map(), [&](std::span<const std::uint8_t> piece) { out->Write(piece); });
    out->Commit();
  }
  if (census) census->Commit();
  if (plot) {
    const PlotTitle title{MapName(options), result.startSeed, result.generations, switches};
    series->EndAt(result.generations);
    plot->Write(plotter->CensusPng(*series, title));
    plot->Commit();
  }
  if (!options.quiet) {
    // Standard output may be carrying an output file; the summary then goes to standard error.
    PrintSummary(WritesToStandardOutput(options) ? std::cerr : std::cout, result);
  } else if (result.interrupted) {
    std::cerr << "kestrava-sim: " << InterruptionText(result);
  }
  if (result.interrupted) return InterruptedExitStatus(stoppedBy);
  return replay ? ReplayVerdict(replay->Judge(world), options) : 0;
}

}  // namespace
}  // namespace kestrava::simcli

namespace kestrava::simcli {
namespace {

// A closed standard stream is held by /dev/null opened for reading, so no file opened later
// takes its number (the summary would go into an output) and every write to it fails.
void HoldClosedStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0) continue;
    const int held = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

// Whatever went to standard output is flushed and checked: a full disk or a closed output is
// an error, never a silent loss.
int FinishStandardOutput(int status) {
  std::cout.flush();
  errno = 0;
  const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return status;
  const int error = errno;
  if (error == EINTR && InterruptSignal() != 0) {
    std::cerr << "kestrava-sim: standard output: writing stopped by signal\n";
    return InterruptedExitStatus(InterruptSignal());
  }
  std::cerr << "kestrava-sim: standard output: write failed"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
  return status == 0 ? 1 : status;
}

int Main(int argc, char** argv) {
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
  } catch (const StoppedWhileBlocked& e) {
    std::cerr << "kestrava-sim: " << e.what() << "; nothing was replaced\n";
    return InterruptedExitStatus(InterruptSignal());
  } catch (const std::bad_alloc&) {
    std::cerr << "kestrava-sim: out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kestrava-sim: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace
}  // namespace kestrava::simcli

int main(int argc, char** argv) {
  using namespace kestrava::simcli;
  HoldClosedStandardStreams();
  InstallInterruptHandlers();
  // A reader that went away becomes a write error, reported and cleaned up like any other.
  std::signal(SIGPIPE, SIG_IGN);
  return FinishStandardOutput(Main(argc, argv));
}
