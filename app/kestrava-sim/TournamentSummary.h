#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Bmp.h"
#include "Raster.h"
#include "Sweep.h"
#include "Tournament.h"

namespace kestrava::simcli {

// What a tournament was played on. Rows of different kinds answer different questions, so
// they are never tallied together.
struct TournamentKind {
  std::string map;  // MapFingerprint of the starting raster
  std::int64_t generations = 0;
  Switches switches;

  friend bool operator==(const TournamentKind&, const TournamentKind&) = default;
};

// 16 hex digits naming the raster's size and pixels, the same wherever the file is kept.
std::string MapFingerprint(const Raster& map);

// Faction numbers with the most pixels, in faction order; none when every faction is gone.
std::vector<int> Leaders(const Census& census);

// "seed", the twenty captions, "final seed", "leader", then the kind of tournament.
std::string SummaryCsvHeader();
std::string SummaryCsvLine(const WorldRow& row, const TournamentKind& kind);

struct SummaryFile {
  std::string path;
  std::optional<TournamentKind> kind;  // absent when no world finished
  std::vector<WorldRow> rows;
};

// Reads a summary written by SummaryCsvLine, all of one kind, a line at a time; anything else
// is an IoError naming the file and the line, also a row whose counts add up to more than
// `mostPixels`, the pixels a census of its map can count.
SummaryFile ReadSummaryCsv(const std::string& path, std::int64_t mostPixels = kMaxBmpPixels);

}  // namespace kestrava::simcli
