#include "Options.h"

#include <limits>

#include "ImageFormat.h"

namespace kestrava::simcli {
namespace {

constexpr std::int64_t kMaxGenerations = std::numeric_limits<std::int32_t>::max();

std::function<void(const std::string&)> FileInto(std::optional<std::string>& file) {
  return [&file](const std::string& value) {
    if (value.empty()) throw UsageError("a file name must not be empty");
    file = value;
  };
}

}  // namespace

OptionTable OptionRows(Options& options) {
  OptionTable rows = WorldOptionRows(options);
  const OptionTable own{
      {"--generations", "N", "generations to run, default 110",
       [&options](const std::string& value) {
         options.generations = ParseWholeNumber(value, kMaxGenerations, "--generations");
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
      {"--out", "FILE", "the final raster: PNG if FILE ends in .png, else 24-bit BMP",
       FileInto(options.outFile)},
      {"--census", "FILE", "write every generation's census as CSV", FileInto(options.censusFile)},
      {"--plot", "FILE.png", "draw the census of every generation as a line chart",
       FileInto(options.plotFile)},
      {"--frames", "DIR", "write the raster as DIR/frame-000011.png, ... during the run",
       FileInto(options.framesDir)},
      {"--every", "K", "with --frames: a frame every K generations, default 11",
       [&options](const std::string& value) {
         options.everyGiven = true;
         options.every = ParseWholeNumber(value, kMaxGenerations, "--every");
         if (options.every < 1) throw UsageError("--every must be at least 1");
       }},
      {"--quiet", "", "print nothing but errors",
       [&options](const std::string&) { options.quiet = true; }},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  rows.push_back(HelpRow(options.help));
  return rows;
}

const std::string& UsageText() {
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
  ParseCommandLine(OptionRows(options), args);
  if (options.everyGiven && !options.framesDir) throw UsageError("--every needs --frames DIR");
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
