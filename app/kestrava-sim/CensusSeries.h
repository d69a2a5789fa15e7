#pragma once

#include <cstdint>
#include <vector>

#include "Sweep.h"

namespace kestrava::simcli {

// Every generation's census, kept at the plot's resolution. A run of more generations than
// the plot has columns folds each column's generations into their first, last, least and
// most counts, so a long run costs fixed memory and a few comparisons a generation.
class CensusSeries {
 public:
  struct Column {
    std::int64_t firstGeneration = 0;
    std::int64_t lastGeneration = 0;
    Census first{};
    Census last{};
    Census least{};
    Census most{};
  };

  // `generations` is the run's length, `columns` the most columns ever kept.
  CensusSeries(std::int64_t generations, int columns);

  // Generations arrive in order, 1 to the run's length.
  void Add(std::int64_t generation, const Census& census);

  const std::vector<Column>& Columns() const { return columns_; }
  std::int64_t Generations() const { return generations_; }
  std::int32_t Peak() const;  // the largest count of any faction in any generation

 private:
  std::int64_t generations_;
  std::int64_t capacity_;
  std::vector<Column> columns_;
};

}  // namespace kestrava::simcli
