/*
 * Runs the two tournament commands: one plays a range of seeds and reports on them, the other
 * reads summaries written earlier and reports on those. Both feed WorldRows into a Tally, which
 * then goes to the same table printer and plot writer, so shards tallied together give the table
 * of one long run. Outputs are opened before the work that fills them and committed at the end.
 * When tallying, the files are read and checked against the options and each other before the plot
 * is opened.
 */
#include "TournamentCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "Bmp.h"
#include "Files.h"
#include "Interrupt.h"
#include "PlotTitle.h"
#include "Plotter.h"
#include "Tournament.h"
#include "TournamentMeter.h"
#include "TournamentStats.h"
#include "TournamentSummary.h"
#include "WorldMemory.h"

namespace kestrava::simcli {
namespace {

void WritePlot(AtomicFile& plot, const Plotter& plotter, const Tally& tally,
               const TournamentKind& kind, const std::string& mapName) {
  plot.Write(plotter.TournamentPng(tally, kind, mapName));
  plot.Commit();
}

// Why a tournament of kind `b` cannot be tallied with `a`, or nothing when it can. `a` is
// that of the summary `other`, or what the options ask for when `other` is empty.
std::optional<std::string> KindMismatch(const TournamentKind& a, const TournamentKind& b,
                                        const std::string& other, const Options& options) {
  // Ends the messages on generations and switches, which follow the caller's "a tournament ": "of
  // 200 generations, not 110 as in a.csv".
  const std::string as = other.empty() ? "as asked" : "as in " + other;
  // With other empty, the maps can differ only when a map was passed in, because the asked kind
  // otherwise copies the file's own. So options.mapFile must be set whenever RunTallyCommand gets
  // a map.
  if (a.map != b.map)
    return "played on another map than " + (other.empty() ? *options.mapFile : other);
  if (a.generations != b.generations) {
    return "of " + std::to_string(b.generations) + " generations, not " +
           std::to_string(a.generations) + " " + as;
  }
  if (a.switches != b.switches)
    return "played with " + SwitchesHeading(b.switches) + ", not " + SwitchesHeading(a.switches) +
           " " + as;
  return std::nullopt;
}

}  // namespace

int RunTournamentCommand(const Options& options, const Raster& map, const std::string& mapName,
                         const SignalQuery& interrupt) {
  TournamentSettings settings;
  // options.seeds must be set before this command is called.
  settings.seeds = *options.seeds;
  settings.generations = options.generations;
  settings.switches = options.switches;
  settings.jobs = options.jobs ? *options.jobs : AvailableProcessors();
  settings.sweep = options.sweep;
  // Goes into each summary row, so a later tally can tell whether rows from separate runs belong
  // together.
  const TournamentKind kind{MapFingerprint(map), options.generations, options.switches};
  // There are never more worlds at once than seeds to play: 8 jobs on 3 seeds are checked as 3
  // worlds.
  CheckWorldsFitInMemory(
      map, settings.sweep,
      std::min<std::uint64_t>(static_cast<std::uint64_t>(settings.jobs), settings.seeds.Count()),
      mapName);

  // Outputs are opened first, so a bad path fails before a long tournament and not after it.
  std::optional<Plotter> plotter;
  std::optional<AtomicFile> plot;
  if (options.plotFile) {
    plotter.emplace();
    plot.emplace(*options.plotFile);
  }
  std::optional<AtomicFile> summary;
  if (options.summaryFile) {
    summary.emplace(*options.summaryFile);
    summary->Write(SummaryCsvHeader());
  }

  // Only the plot needs each world's census; the table gets by with the running sums.
  Tally tally(options.plotFile.has_value());
  TournamentMeter meter(settings.seeds.Count(), settings.generations,
                        !options.quiet && ::isatty(STDERR_FILENO));
  const auto start = std::chrono::steady_clock::now();
  // Rows and progress arrive on this thread, so the summary, tally and meter need no lock. The
  // stop query is called from the playing threads, so interrupt must be thread-safe.
  const TournamentOutcome outcome = RunTournament(
      map, settings,
      [&](const WorldRow& row) {
        if (summary) summary->Write(SummaryCsvLine(row, kind));
        tally.Add(row);
      },
      [&](const TournamentProgress& progress) { meter.Update(progress); },
      [&] { return interrupt() != 0; });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Wipes the progress line before anything else is printed.
  meter.Finish();

  // A stopped tournament gets here too and keeps its finished worlds. The summary is committed
  // first, so a plot that fails to draw cannot cost the rows.
  if (summary) summary->Commit();
  if (plot) WritePlot(*plot, *plotter, tally, kind, mapName);
  if (!options.quiet) {
    // Counts finished worlds only. The product is taken in double because it may not fit 64 bits.
    const double generations =
        static_cast<double>(outcome.finished) * static_cast<double>(settings.generations);
    char speed[96];
    std::snprintf(
        speed, sizeof speed, "%.1f generations/s on %d threads",
        seconds > 0 ? generations / seconds : 0.0,
        static_cast<int>(std::min<std::uint64_t>(
            static_cast<std::uint64_t>(std::max(settings.jobs, 1)), settings.seeds.Count())));
    std::cout << "map file     " << mapName << "\n";
    std::cout << "speed        " << speed << "\n";
    PrintTally(std::cout, tally, kind);
  }
  if (outcome.stopped) {
    // The outcome tells that a stop was asked for but not by which signal, so the query is asked
    // again, with SIGINT standing in if it answers 0.
    const int signal = interrupt();
    std::cerr << "kestrava-sim: stopped: " << outcome.finished << " of " << settings.seeds.Count()
              << " worlds finished"
              << (summary ? ", and " + summary->Target() + " holds them" : std::string()) << "\n";
    return InterruptedExitStatus(signal != 0 ? signal : SIGINT);
  }
  return 0;
}

int RunTallyCommand(const Options& options, const std::optional<Raster>& map) {
  std::optional<std::string> mapFingerprint;
  std::int64_t mostPixels = kMaxBmpPixels;
  if (map) {
    mapFingerprint = MapFingerprint(*map);
    // A census counts two rows fewer than the map has: 640 by 400 allows 640 * 398 = 254720
    // pixels. Heights below 2 allow none rather than a negative number.
    mostPixels = std::int64_t{map->Width()} * std::max(map->Height() - 2, 0);
  }
  std::vector<SummaryFile> files;
  for (const std::string& path : options.tallyFiles)
    files.push_back(ReadSummaryCsv(path, mostPixels));
  // Switches count as given when they differ from the defaults; with the defaults, files of any
  // switches pass this check.
  const bool switchesGiven = options.switches != Switches{};
  for (const SummaryFile& file : files) {
    if (!file.kind) continue;
    // Starts as the file's own kind, and only what the options give is replaced, so whatever was
    // not asked for compares equal.
    TournamentKind asked = *file.kind;
    if (mapFingerprint) asked.map = *mapFingerprint;
    if (options.generationsGiven) asked.generations = options.generations;
    if (switchesGiven) asked.switches = options.switches;
    if (const auto why = KindMismatch(asked, *file.kind, "", options))
      throw IoError(file.path + ": a tournament " + *why);
  }

  const SummaryFile* first = nullptr;
  struct Place {
    std::uint32_t seed;
    const SummaryFile* file;
  };
  std::vector<Place> places;
  for (const SummaryFile& file : files) {
    if (!file.kind) continue;
    // The first file with rows sets the kind. Comparing each later one with it is enough, since
    // equal to the first means equal to each other.
    if (first == nullptr) {
      first = &file;
    } else if (const auto why = KindMismatch(*first->kind, *file.kind, first->path, options)) {
      throw IoError(file.path + ": a tournament " + *why +
                    "; only tournaments of one kind tally together");
    }
    // The pointers into files stay valid because the vector no longer grows.
    for (const WorldRow& row : file.rows) places.push_back({row.seed, &file});
  }
  // Sorting puts equal seeds side by side, so one pass over neighbours finds every duplicate.
  // Being stable, it keeps equal seeds in reading order, and the message names the earlier file
  // first.
  std::stable_sort(places.begin(), places.end(),
                   [](const Place& a, const Place& b) { return a.seed < b.seed; });
  for (std::size_t i = 1; i < places.size(); ++i) {
    if (places[i].seed != places[i - 1].seed) continue;
    const std::string seed = std::to_string(places[i].seed);
    if (places[i].file == places[i - 1].file)
      throw IoError(places[i].file->path + ": seed " + seed + " is there twice");
    throw IoError("seed " + seed + " is in both " + places[i - 1].file->path + " and " +
                  places[i].file->path + "; shards must not overlap");
  }

  std::optional<Plotter> plotter;
  std::optional<AtomicFile> plot;
  if (options.plotFile) {
    plotter.emplace();
    plot.emplace(*options.plotFile);
  }
  Tally tally(options.plotFile.has_value());
  for (const SummaryFile& file : files) {
    for (const WorldRow& row : file.rows) tally.Add(row);
  }
  const std::optional<TournamentKind> kind =
      first != nullptr ? first->kind : std::optional<TournamentKind>();
  if (plot) {
    // The kind is missing only when no file held a row. Throwing here leaves the plot uncommitted.
    if (!kind) throw IoError(*options.plotFile + ": no world to plot; the summaries are empty");
    // Summaries carry no map name, so the fingerprint takes its place in the heading.
    WritePlot(*plot, *plotter, tally, *kind, "map " + kind->map);
  }
  if (!options.quiet) PrintTally(std::cout, tally, kind);
  return 0;
}

}  // namespace kestrava::simcli
