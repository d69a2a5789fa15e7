/*
 * Folds a run's censuses into a bounded list of columns as they arrive. Add finds the column by
 * dividing by the current width, and MergePairs doubles that width when the list would outgrow its
 * capacity.
 */
#include "CensusSeries.h"

#include <algorithm>

namespace kestrava {

CensusSeries::CensusSeries(std::int64_t generations, int columns)
    : generations_(std::max<std::int64_t>(generations, 0)),
      capacity_(std::clamp<std::int64_t>(generations_, 1, std::max(columns, 1))) {
  columns_.reserve(static_cast<std::size_t>(capacity_));
}

void CensusSeries::EndAt(std::int64_t generations) {
  generations_ = std::clamp<std::int64_t>(generations, 0, generations_);
}

namespace {

void Fold(CensusSeries::Column& into, const CensusSeries::Column& later) {
  into.lastGeneration = later.lastGeneration;
  into.last = later.last;
  for (std::size_t k = 0; k < into.least.size(); ++k) {
    into.least[k] = std::min(into.least[k], later.least[k]);
    into.most[k] = std::max(into.most[k], later.most[k]);
  }
}

}  // namespace

// Works in place, since kept never passes i. An odd last column stays alone and takes the later
// generations that belong to it.
void CensusSeries::MergePairs() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < columns_.size(); i += 2, ++kept) {
    columns_[kept] = columns_[i];
    if (i + 1 < columns_.size()) Fold(columns_[kept], columns_[i + 1]);
  }
  columns_.resize(kept);
  width_ *= 2;
}

void CensusSeries::Add(std::int64_t generation, const Census& census) {
  if (generation < 1 || generation > generations_) return;
  // One merge is enough for generations in order: with capacity 4, generation 5 merges the columns
  // to 1-2 and 3-4, then opens a third.
  if ((generation - 1) / width_ >= capacity_) MergePairs();
  const Column single{generation, generation, census, census, census, census};
  const auto index = static_cast<std::size_t>((generation - 1) / width_);
  if (index >= columns_.size()) {
    columns_.push_back(single);
  } else {
    Fold(columns_.back(), single);
  }
}

std::int32_t CensusSeries::Peak() const {
  std::int32_t peak = 0;
  for (const Column& column : columns_) {
    peak = std::max(peak, *std::max_element(column.most.begin(), column.most.end()));
  }
  return peak;
}

}  // namespace kestrava
