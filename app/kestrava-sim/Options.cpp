#include "Options.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "ImageFormat.h"

namespace kestrava::simcli {
namespace {

constexpr std::int64_t kMaxGenerations = std::numeric_limits<std::int32_t>::max();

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

}  // namespace

const char* UsageText() {
  return "usage: kestrava-sim [--map FILE] [--seed N] [--generations N] [--double LIST] "
         "[--favour]\n"
         "                    [--out FILE] [--census FILE] [--plot FILE.png]\n"
         "                    [--frames DIR [--every K]] [--quiet]\n"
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
         "To resume a run, pass its --out picture as --map and its final seed as --seed.\n";
}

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
                           &options.plotFile, &options.framesDir}) {
    if (*file && (*file)->empty()) throw UsageError("a file name must not be empty");
  }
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
