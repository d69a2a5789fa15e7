#include "Options.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "ImageFormat.h"

namespace kestrava::simcli {
namespace {

constexpr std::int64_t kMaxGenerations = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMaxJobs = 1024;

// Plain decimal digits only: no sign, no spaces, no hex, nothing after the number.
std::int64_t ParseNumber(std::string_view text, std::int64_t max, const std::string& what) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (!digitsOnly || ec == std::errc::invalid_argument || ptr != end)
    throw UsageError(what + " must be a whole number, not \"" + std::string(text) + "\"");
  if (ec == std::errc::result_out_of_range || value > static_cast<std::uint64_t>(max))
    throw UsageError(what + " must be at most " + std::to_string(max) + ", not " +
                     std::string(text));
  return static_cast<std::int64_t>(value);
}

void ParseFactionList(std::string_view list, Switches& switches) {
  if (list.empty()) throw UsageError("--double needs at least one faction number");
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string_view item = list.substr(start, comma - start);
    const auto number = ParseNumber(item, std::numeric_limits<std::int32_t>::max(), "a faction");
    if (number < 1 || number > kFactionCount)
      throw UsageError("faction " + std::string(item) + " is outside 1 to 20");
    switches.doubleMove[number - 1] = true;
    if (comma == list.npos) break;
    start = comma + 1;
  }
}

// "A-B" or "A": seeds from A to B, both included.
SeedRange ParseSeedRange(std::string_view text) {
  constexpr auto kMaxSeed = std::numeric_limits<std::uint32_t>::max();
  const std::size_t dash = text.find('-');
  SeedRange range;
  range.first = static_cast<std::uint32_t>(ParseNumber(text.substr(0, dash), kMaxSeed, "--seeds"));
  range.last =
      dash == text.npos
          ? range.first
          : static_cast<std::uint32_t>(ParseNumber(text.substr(dash + 1), kMaxSeed, "--seeds"));
  if (range.last < range.first)
    throw UsageError("--seeds " + std::string(text) +
                     " runs backwards; write the lower seed first");
  return range;
}

}  // namespace

const char* UsageText() {
  return "usage: kestrava-sim [--map FILE] [--seed N] [--generations N] [--double LIST] "
         "[--favour]\n"
         "                    [--out FILE] [--census FILE] [--plot FILE.png]\n"
         "                    [--frames DIR [--every K]] [--quiet]\n"
         "       kestrava-sim --seeds A-B [--jobs J] [--summary FILE.csv] [--plot FILE.png]\n"
         "                    [--map FILE] [--generations N] [--double LIST] [--favour]\n"
         "       kestrava-sim --tally FILE.csv... [--plot FILE.png] [--map FILE] ...\n"
         "  --map FILE        starting raster (BMP or PNG); default: the program's world map\n"
         "  --seed N          the generator's seed, 0 to 4294967295; default: from the clock\n"
         "  --generations N   generations to run, default 110\n"
         "  --double LIST     comma-separated factions 1 to 20 that spread twice per pixel\n"
         "  --favour          the wanderer paints its trail in the capital's colour\n"
         "  --out FILE        write the final raster: PNG if FILE ends in .png, else 24-bit BMP\n"
         "  --census FILE     write every generation's census as CSV\n"
         "  --plot FILE.png   draw the census of every generation as a line chart\n"
         "  --frames DIR      write the raster as DIR/frame-000011.png, ... during the run\n"
         "  --every K         a frame every K generations, default 11\n"
         "  --quiet           print nothing but errors\n"
         "  --seeds A-B       a tournament: a world for every seed from A to B, and a table of\n"
         "                    how often each faction led, its pixels and how often it died out\n"
         "  --jobs J          worlds at once, default: one per processor\n"
         "  --summary FILE    write a CSV row per world: its seed, counts, final seed, leader\n"
         "  --tally FILE...   the table and plot from summaries written earlier, such as shards;\n"
         "                    --map, --generations and switches given must match them\n"
         "To resume a run, pass its --out picture as --map and its final seed as --seed.\n";
}

namespace {

// What goes with --seeds and --tally, and what has no meaning there.
void CheckTournamentOptions(const Options& options) {
  const bool tally = !options.tallyFiles.empty();
  if (!options.seeds && !tally) {
    if (options.jobs) throw UsageError("--jobs goes with --seeds");
    if (options.summaryFile) throw UsageError("--summary goes with --seeds");
    return;
  }
  const char* mode = tally ? "--tally" : "--seeds";
  if (options.seeds && tally)
    throw UsageError("--seeds plays a tournament and --tally reads one; give one of them");
  if (options.seed)
    throw UsageError(std::string("--seed does not go with ") + mode + "; each world has its own");
  const std::pair<const std::optional<std::string>*, const char*> perWorld[] = {
      {&options.outFile, "--out"},
      {&options.censusFile, "--census"},
      {&options.framesDir, "--frames"}};
  for (const auto& [file, option] : perWorld) {
    if (*file)
      throw UsageError(std::string(option) + " does not go with " + mode +
                       ": a tournament keeps no world's pictures or census; run one seed with "
                       "--seed for that");
  }
  if (tally) {
    if (options.jobs || options.summaryFile)
      throw UsageError("--jobs and --summary go with --seeds, not --tally");
  }
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  bool everyGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != name.npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      return args[++i];
    };
    auto flag = [&] {
      if (inlineValue) throw UsageError(name + " takes no value");
    };

    if (name == "--map") {
      options.mapFile = value();
    } else if (name == "--seed") {
      options.seed = static_cast<std::uint32_t>(
          ParseNumber(value(), std::numeric_limits<std::uint32_t>::max(), "--seed"));
    } else if (name == "--generations") {
      options.generations = ParseNumber(value(), kMaxGenerations, "--generations");
      options.generationsGiven = true;
    } else if (name == "--double") {
      ParseFactionList(value(), options.switches);
    } else if (name == "--favour") {
      flag();
      options.switches.favour = true;
    } else if (name == "--out") {
      options.outFile = value();
    } else if (name == "--census") {
      options.censusFile = value();
    } else if (name == "--plot") {
      options.plotFile = value();
    } else if (name == "--frames") {
      options.framesDir = value();
    } else if (name == "--every") {
      everyGiven = true;
      options.every = ParseNumber(value(), kMaxGenerations, "--every");
      if (options.every < 1) throw UsageError("--every must be at least 1");
    } else if (name == "--seeds") {
      options.seeds = ParseSeedRange(value());
    } else if (name == "--jobs") {
      options.jobs = static_cast<int>(ParseNumber(value(), kMaxJobs, "--jobs"));
      if (*options.jobs < 1) throw UsageError("--jobs must be at least 1");
    } else if (name == "--summary") {
      options.summaryFile = value();
    } else if (name == "--tally") {
      options.tallyFiles.push_back(value());
      // Every name up to the next option is a summary too, as a shell glob gives them.
      while (!inlineValue && i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
        options.tallyFiles.push_back(args[++i]);
    } else if (name == "--quiet") {
      flag();
      options.quiet = true;
    } else if (name == "--help" || name == "-h") {
      options.help = true;
    } else {
      throw UsageError("unknown option \"" + args[i] + "\"");
    }
  }
  for (const auto* file : {&options.mapFile, &options.outFile, &options.censusFile,
                           &options.plotFile, &options.framesDir, &options.summaryFile}) {
    if (*file && (*file)->empty()) throw UsageError("a file name must not be empty");
  }
  for (const std::string& file : options.tallyFiles) {
    if (file.empty()) throw UsageError("a file name must not be empty");
  }
  CheckTournamentOptions(options);
  if (everyGiven && !options.framesDir) throw UsageError("--every needs --frames DIR");
  if (options.outFile) {
    if (const auto lossy = LossyFormatOfName(*options.outFile))
      throw UsageError("--out " + *options.outFile + ": " + LossyRefusal(*lossy));
  }
  if (options.plotFile && !HasExtension(*options.plotFile, ".png"))
    throw UsageError("--plot writes a PNG picture; its name must end in .png, not \"" +
                     *options.plotFile + "\"");
  return options;
}

}  // namespace kestrava::simcli
