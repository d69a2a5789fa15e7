/*
 * Compares the files that the options name by identity rather than by spelling, before anything is
 * written to them. CheckOutputNames gathers the identity of each output given, then compares them
 * with the map and with one another. The two other functions tell whether a name leads to standard
 * output.
 */
#include "OutputNames.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "Files.h"

namespace kestrava::simcli {
namespace {

struct Named {
  const char* option;
  std::string name;
  // Absent when no identity could be found; the comparisons then pass this output over.
  std::optional<FileIdentity> identity;
};

std::optional<FileIdentity> IdentityOfOutput(const std::string& name) {
  // "-" takes the identity of standard output, so it also clashes with another name for the same
  // pipe or file.
  if (name == kStandardOutputName) return IdentityOfStandardOutput();
  return IdentityOf(name);
}

}  // namespace

bool IsStandardOutput(const std::string& name) {
  if (name == kStandardOutputName) return true;
  // "/dev/stdout" and the like, or the file standard output is redirected to; a device such
  // as /dev/null may be both and take several outputs, so it is left as a file of its own.
  const auto identity = IdentityOf(name);
  return identity && identity->resolvedPath.empty() && !identity->characterDevice &&
         *identity == IdentityOfStandardOutput();
}

bool WritesToStandardOutput(const Options& options) {
  for (const auto* name : {&options.outFile, &options.censusFile, &options.plotFile}) {
    if (*name && IsStandardOutput(**name)) return true;
  }
  return false;
}

void CheckOutputNames(const Options& options) {
  // With a terminal on standard output only "-" gets this far: a terminal is a character device,
  // and IsStandardOutput answers false for other names of those.
  if (options.outFile && IsStandardOutput(*options.outFile) && ::isatty(STDOUT_FILENO))
    throw UsageError(
        "--out - writes a PNG picture to standard output, which is a terminal; "
        "redirect it to a file or a program");
  std::vector<Named> outputs;
  for (const auto& [option, name] :
       {std::pair{"--out", &options.outFile}, std::pair{"--census", &options.censusFile},
        std::pair{"--plot", &options.plotFile}, std::pair{"--summary", &options.summaryFile},
        std::pair{"--gif", &options.gifFile}}) {
    if (*name) outputs.push_back({option, **name, IdentityOfOutput(**name)});
  }
  if (options.mapFile) {
    // A map without an identity is not compared here.
    if (const auto map = IdentityOf(*options.mapFile)) {
      for (const Named& output : outputs) {
        if (output.identity && *output.identity == *map && !map->characterDevice)
          throw UsageError(std::string(output.option) + " " + output.name +
                           " is the map being read (--map " + *options.mapFile +
                           "); write the result to another file");
      }
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // Starting at i + 1 compares each pair once and no output with itself. With a.png in the
    // current folder, --out a.png and --plot ./a.png are caught although the names differ.
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      const Named& a = outputs[i];
      const Named& b = outputs[j];
      if (a.identity && b.identity && *a.identity == *b.identity && !a.identity->characterDevice)
        throw UsageError(std::string(a.option) + " " + a.name + " and " + b.option + " " + b.name +
                         " are the same file; give each output its own");
    }
  }
}

}  // namespace kestrava::simcli
