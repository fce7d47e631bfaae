// What the block and the grid statistics share. A cell's median is its upper middle value.
#pragma once

#include <cstddef>
#include <span>

#include "base/image.h"
#include "base/order_statistics.h"
#include "defect/grid_partition.h"

namespace fpdcalib {

inline constexpr Size kStatisticsBlock{64, 64};
inline constexpr int kStatisticsThreads = 4;

/// Whether the median of `cell` is above `limit`, found by counting alone.
template <class T>
bool MedianExceeds(ImageView<const T> cell, T limit) {
  size_t notAbove = 0;
  for (int y = 0; y < cell.Height(); ++y) {
    unsigned inRow = 0;
    for (const T value : cell.Row(y)) inRow += value <= limit;
    notAbove += inRow;
  }
  return notAbove <= cell.GetSize().Area() / 2;
}

/// The largest median of the parts of `cells` that lie in `image`; 0 without any.
template <class T>
T MaxCellMedian(ImageView<const T> image, std::span<const CGridRectPair> cells) {
  T largest = 0;
  for (const CGridRect& area : cells) {
    const ImageView<const T> cell = image.Sub(Intersect(area, image.Bounds()));
    // Few cells raise the maximum, and only those pay for a selection.
    if (cell.Empty() || !MedianExceeds(cell, largest)) continue;
    Image<T> values(cell);
    largest = SelectRank(values.Pixels(), values.Pixels().size() / 2);
  }
  return largest;
}

}  // namespace fpdcalib
