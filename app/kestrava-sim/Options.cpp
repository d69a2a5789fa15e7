/*
 * Builds the simulator's option table and turns the arguments into a checked Options. ParseOptions
 * first spreads the --tally names, lets the table's callbacks fill the Options, and then checks
 * which options may stand together. Those checks wait until everything is parsed, so the order in
 * which options are typed does not matter to them. UsageText is made from the same table, which
 * keeps the help in step with what is accepted.
 */
#include "Options.h"

#include <limits>
#include <string_view>
#include <utility>

#include "ImageFormat.h"

namespace kestrava::simcli {
namespace {

constexpr std::int64_t kMaxJobs = 1024;

// The returned callback keeps a reference to `file`, so the Options it belongs to must live as
// long as the table. A later value replaces an earlier one.
std::function<void(const std::string&)> FileInto(std::optional<std::string>& file) {
  return [&file](const std::string& value) {
    if (value.empty()) throw UsageError("a file name must not be empty");
    file = value;
  };
}

// "A-B" or "A": seeds from A to B, both included.
SeedRange ParseSeedRange(std::string_view text) {
  constexpr auto kMaxSeed = std::numeric_limits<std::uint32_t>::max();
  // "5-9" splits at index 1 into 5 and 9. For "7" there is no dash, so the first substr takes the
  // whole text and the range is 7 to 7. Equal ends pass the check below and give a single world.
  const std::size_t dash = text.find('-');
  SeedRange range;
  range.first =
      static_cast<std::uint32_t>(ParseWholeNumber(text.substr(0, dash), kMaxSeed, "--seeds"));
  range.last = dash == text.npos ? range.first
                                 : static_cast<std::uint32_t>(ParseWholeNumber(
                                       text.substr(dash + 1), kMaxSeed, "--seeds"));
  if (range.last < range.first) {
    throw UsageError("--seeds " + std::string(text) +
                     " runs backwards; write the lower seed first");
  }
  return range;
}

// --tally takes every name up to the next option, as a shell glob gives them; the table
// takes one value per option, so each name gets its own --tally.
std::vector<std::string> SpreadTallyFiles(const std::vector<std::string>& args) {
  // {"--tally", "a.csv", "b.csv", "--quiet"} becomes {"--tally", "a.csv", "--tally", "b.csv",
  // "--quiet"}.
  std::vector<std::string> spread;
  bool inTally = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A lone "-" counts as a name, not as an option, so it does not end a list of tally files.
    const bool option = args[i].rfind("-", 0) == 0 && args[i] != "-";
    if (args[i] == "--tally") {
      inTally = true;
      spread.push_back(args[i]);
      // The first name is copied along with its --tally, even if it starts with a dash; otherwise
      // the loop would put a second --tally before it. When --tally is the last argument it goes
      // through alone, and the parser deals with the lack of a value.
      if (i + 1 < args.size()) spread.push_back(args[++i]);
      continue;
    }
    if (option) inTally = false;
    if (inTally) spread.push_back("--tally");
    spread.push_back(args[i]);
  }
  return spread;
}

// What goes with --seeds and --tally, and what has no meaning there.
void CheckTournamentOptions(const Options& options) {
  const bool tally = !options.tallyFiles.empty();
  // An ordinary run leaves here, after refusing the options that only a tournament uses.
  if (!options.seeds && !tally) {
    if (options.jobs) throw UsageError("--jobs goes with --seeds");
    if (options.summaryFile) throw UsageError("--summary goes with --seeds");
    return;
  }
  const std::string mode = tally ? "--tally" : "--seeds";
  // `threads` is an optional, so an explicit --threads 1 is refused as well, although 1 is the
  // default.
  if (options.threads)
    throw UsageError("--threads does not go with " + mode + "; --jobs sets a tournament's threads");
  if (options.seeds && tally)
    throw UsageError("--seeds plays a tournament and --tally reads one; give one of them");
  if (options.seed)
    throw UsageError("--seed does not go with " + mode + "; each world has its own");
  // Pointers to the optionals let one loop test four members and name the option at fault. --plot
  // is not among them, as a tournament or a tally can draw one too.
  const std::pair<const std::optional<std::string>*, const char*> perWorld[] = {
      {&options.outFile, "--out"},
      {&options.censusFile, "--census"},
      {&options.snapshotDir, "--frames"},
      {&options.gifFile, "--gif"}};
  for (const auto& [file, option] : perWorld) {
    if (*file) {
      throw UsageError(std::string(option) + " does not go with " + mode +
                       ": a tournament keeps no world's pictures or census; run one seed with "
                       "--seed for that");
    }
  }
  if (tally && (options.jobs || options.summaryFile))
    throw UsageError("--jobs and --summary go with --seeds, not --tally");
}

// A replay's map, seed, switches and length are the save's; it writes no save of its own.
void CheckReplayOptions(const Options& options) {
  if (!options.replayFile) return;
  // Options with a default value are tested by their given-flags: --generations 110 equals the
  // default, and the number alone would not show that it was typed. --jobs and --summary need no
  // entry, because CheckTournamentOptions refuses them without --seeds and --seeds is refused
  // here.
  const std::pair<bool, const char*> given[] = {
      {options.mapFile.has_value(), "--map"},   {options.seed.has_value(), "--seed"},
      {options.doubleGiven, "--double"},        {options.favourGiven, "--favour"},
      {options.pictureOnly, "--plain"},         {options.generationsGiven, "--generations"},
      {options.outFile.has_value(), "--out"},   {options.seeds.has_value(), "--seeds"},
      {!options.tallyFiles.empty(), "--tally"},
  };
  // The first entry present, in table order, is the one the message names.
  for (const auto& [present, option] : given) {
    if (present)
      throw UsageError(std::string(option) +
                       " does not go with --replay: the save's history gives the map, seed, "
                       "switches and length, and the save itself is the end");
  }
}

}  // namespace

OptionTable OptionRows(Options& options) {
  // The base-class part of `options` receives the shared rows, so both sets of callbacks fill the
  // same object.
  OptionTable rows = WorldOptionRows(options);
  const OptionTable own{
      {"--generations", "N", "generations to run, default 110",
       [&options](const std::string& value) {
         // There is no check for at least 1 here, unlike --every and --jobs.
         options.generations = ParseWholeNumber(value, kMaxGenerations, "--generations");
         options.generationsGiven = true;
       }},
      {"--sweep", "KIND", "plain (the rules written out) or fast (default): same results",
       [&options](const std::string& value) {
         if (value == "plain") {
           options.sweep = SweepKind::Plain;
         } else if (value == "fast") {
           options.sweep = SweepKind::Fast;
         } else {
           throw UsageError("--sweep is plain or fast, not \"" + value + "\"");
         }
       }},
      {"--threads", "T", "1 (default), or 2 to draw on a second core: same results",
       [&options](const std::string& value) {
         if (value != "1" && value != "2")
           throw UsageError("--threads is 1 or 2, not \"" + value + "\"");
         options.threads = value == "1" ? 1 : 2;
       }},
      {"--out", "FILE", "the final raster: PNG if FILE ends in .png, else 24-bit BMP",
       FileInto(options.outFile)},
      {"--census", "FILE", "write every generation's census as CSV", FileInto(options.censusFile)},
      {"--plot", "FILE.png", "draw the census of every generation as a line chart",
       FileInto(options.plotFile)},
      {"--frames", "DIR", "the raster as DIR/frame-0000000011.png, ... during the run",
       FileInto(options.snapshotDir)},
      {"--replay", "SAVE", "play a save's game again from its start, check it ends there",
       FileInto(options.replayFile)},
      {"--gif", "FILE.gif", "an animated GIF of the run, a frame every K generations",
       FileInto(options.gifFile)},
      {"--gif-scale", "S", "with --gif: 1 (default), 2 or 3 screen pixels per map pixel",
       [&options](const std::string& value) {
         if (value != "1" && value != "2" && value != "3")
           throw UsageError("--gif-scale is 1, 2 or 3, not \"" + value + "\"");
         // The value is known to be a single digit by now, so subtracting '0' gives the number:
         // "3" becomes 3.
         options.gifScale = value[0] - '0';
         options.gifScaleGiven = true;
       }},
      {"--every", "K", "with --frames, --gif: a frame every K generations, default 11",
       [&options](const std::string& value) {
         options.everyGiven = true;
         options.every = ParseWholeNumber(value, kMaxGenerations, "--every");
         // FrameWriter takes the generation modulo this number, so 0 would divide by zero.
         if (options.every < 1) throw UsageError("--every must be at least 1");
       }},
      {"--seeds", "A-B", "a tournament: a world per seed from A to B, and its table",
       [&options](const std::string& value) { options.seeds = ParseSeedRange(value); }},
      {"--jobs", "J", "with --seeds: worlds at once, default: one per processor",
       [&options](const std::string& value) {
         // The bound of kMaxJobs keeps the number well inside an int before the cast.
         options.jobs = static_cast<int>(ParseWholeNumber(value, kMaxJobs, "--jobs"));
         if (*options.jobs < 1) throw UsageError("--jobs must be at least 1");
       }},
      {"--summary", "FILE", "with --seeds: write a CSV row per world, in seed order",
       FileInto(options.summaryFile)},
      {"--tally", "FILE...", "the table (and --plot) from --summary files written earlier",
       [&options](const std::string& value) {
         if (value.empty()) throw UsageError("a file name must not be empty");
         // Names are added rather than replaced, which is what lets SpreadTallyFiles repeat the
         // option once per file.
         options.tallyFiles.push_back(value);
       }},
      {"--quiet", "", "print nothing but errors",
       [&options](const std::string&) { options.quiet = true; }},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  rows.push_back(HelpRow(options.help));
  return rows;
}

const std::string& UsageText() {
  // Built on the first call and kept, so the returned reference stays valid. The callbacks refer
  // to the local `unused`, but the table holding them is gone before it is, and only the text
  // remains.
  static const std::string text = [] {
    Options unused;
    return UsageFromTable("kestrava-sim", OptionRows(unused),
                          "To resume a run, pass its --out picture as --map and its final seed "
                          "as --seed.\n");
  }();
  return text;
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  // The callbacks write into the local `options`, so the table must not be kept beyond this call.
  ParseCommandLine(OptionRows(options), SpreadTallyFiles(args));
  CheckTournamentOptions(options);
  CheckReplayOptions(options);
  // Either consumer is enough, as --frames and --gif share the one interval. In a tournament both
  // are refused above, so --every ends here with an error too.
  if (options.everyGiven && !options.snapshotDir && !options.gifFile)
    throw UsageError("--every needs --frames DIR or --gif FILE.gif");
  if (options.gifScaleGiven && !options.gifFile)
    throw UsageError("--gif-scale needs --gif FILE.gif");
  if (options.gifFile && !HasExtension(*options.gifFile, ".gif"))
    throw UsageError("--gif writes a GIF animation; its name must end in .gif, not \"" +
                     *options.gifFile + "\"");
  if (options.outFile) {
    // Only names of lossy formats are refused; another extension is accepted and, by the option's
    // own help, gives a BMP unless it is .png.
    if (const auto lossy = LossyFormatOfName(*options.outFile))
      throw UsageError("--out " + *options.outFile + ": " + LossyRefusal(*lossy));
  }
  if (options.plotFile && !HasExtension(*options.plotFile, ".png"))
    throw UsageError("--plot writes a PNG picture; its name must end in .png, not \"" +
                     *options.plotFile + "\"");
  return options;
}

}  // namespace kestrava::simcli
