/*
 * Holds the program's shared record and resizes the feed table, every row together because UBound
 * reads only row 0.
 */
#include "viewer/state/common.h"

#include <algorithm>

namespace viewer {

Common common;

void ViewFeedTable::ReDimPreserve(int upper) {
  const auto size = static_cast<std::size_t>(std::max(upper, 0)) + 1;
  for (auto& row : rows_) row.resize(size);
}

FeedNameIndex::FeedNameIndex(const Common& record) {
  positions_.reserve(std::max<int>(record.FeedCount, 0));
  for (int i = 1; i <= record.FeedCount; ++i) Put(record.Feeds[i].Name, i);
}

void ViewFeedTable::ReDim(int upper) {
  // Clearing first makes the resize create empty entries instead of keeping the old ones.
  for (auto& row : rows_) row.clear();
  ReDimPreserve(upper);
}

}  // namespace viewer
