#pragma once

#include <cstdint>
#include <vector>

#include "Sweep.h"

namespace kestrava {

// The columns a census chart keeps, which are the simulator's chart's pixel columns: the
// window's chart keeps as many, so that it draws the series --plot draws.
inline constexpr int kPlotColumns = 1200;

// Every generation's census, kept at the plot's resolution. A run of more generations than
// the plot has columns folds each column's generations into their first, last, least and
// most counts, so a long run costs fixed memory and a few comparisons a generation.
// A column holds a power of two of generations: when one more column would be needed than
// there are, neighbouring pairs merge. The columns therefore depend only on the generations
// seen, so a run stopped early draws as a run of that length would.
class CensusSeries {
 public:
  struct Column {
    std::int64_t firstGeneration = 0;
    std::int64_t lastGeneration = 0;
    Census first{};
    Census last{};
    Census least{};
    Census most{};

    friend bool operator==(const Column&, const Column&) = default;
  };

  // `generations` is the run's length, `columns` the most columns ever kept.
  CensusSeries(std::int64_t generations, int columns);

  // The run stopped after `generations`: the series is then that of a run of that length.
  void EndAt(std::int64_t generations);

  // Generations arrive in order, 1 to the run's length.
  void Add(std::int64_t generation, const Census& census);

  const std::vector<Column>& Columns() const { return columns_; }
  std::int64_t Generations() const { return generations_; }
  std::int32_t Peak() const;  // the largest count of any faction in any generation

 private:
  void MergePairs();

  std::int64_t generations_;
  std::int64_t capacity_;
  std::int64_t width_ = 1;  // generations per column
  std::vector<Column> columns_;
};

}  // namespace kestrava
