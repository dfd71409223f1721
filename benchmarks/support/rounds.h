#pragma once
// Rounds that alternate the measured side and its peer: a busy moment of the machine then falls on
// both sides alike instead of on whichever ran in it. The figure of a comparison is the median of
// the per-round ratios, which one odd round cannot pull either way.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// One round's ratio of the measured side's cost to the peer's (0 when the peer cost nothing).
inline double Ratio(double measured, double peer) { return peer > 0 ? measured / peer : 0; }

// The median of values (the mean of the middle two for an even count; 0 for none).
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace bench
