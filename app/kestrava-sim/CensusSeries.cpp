/*
 * Folds a run's censuses into a bounded list of columns as they arrive, and finds the largest
 * count among them.
 */
#include "CensusSeries.h"

#include <algorithm>

namespace kestrava::simcli {

CensusSeries::CensusSeries(std::int64_t generations, int columns)
    : generations_(std::max<std::int64_t>(generations, 0)),
      capacity_(std::clamp<std::int64_t>(generations_, 1, std::max(columns, 1))) {
  columns_.reserve(static_cast<std::size_t>(capacity_));
}

void CensusSeries::Add(std::int64_t generation, const Census& census) {
  if (generation < 1 || generation > generations_) return;
  // With 1000 generations and 400 columns, generations 1 to 3 give index 0 and generation 4 gives
  // 1200 / 1000 = 1, which opens the next column.
  const std::int64_t index = (generation - 1) * capacity_ / generations_;
  if (columns_.empty() || static_cast<std::int64_t>(columns_.size()) <= index) {
    columns_.push_back(Column{generation, generation, census, census, census, census});
    return;
  }
  Column& column = columns_.back();
  column.lastGeneration = generation;
  column.last = census;
  for (std::size_t k = 0; k < census.size(); ++k) {
    column.least[k] = std::min(column.least[k], census[k]);
    column.most[k] = std::max(column.most[k], census[k]);
  }
}

std::int32_t CensusSeries::Peak() const {
  std::int32_t peak = 0;
  for (const Column& column : columns_) {
    peak = std::max(peak, *std::max_element(column.most.begin(), column.most.end()));
  }
  return peak;
}

}  // namespace kestrava::simcli
