// Means and medians of frames (16 bits) and of sums of frames (32 bits). All are re-entrant.
#pragma once

#include <cstdint>
#include <optional>

#include "base/image.h"
#include "defect/grid_partition.h"

namespace fpdcalib {

using ConstSumView = ImageView<const uint32_t>;

/// Mean of all pixels, rounded down; 0 for an empty image.
uint32_t ComputeImageMean(ConstFrameView image);

/// Mean of the pixels inside `area`, rounded down; 0 when `area` is empty or leaves the image.
uint32_t ComputeRectMean(ConstFrameView image, const Rect& area);

/// Median of the pixels inside `area`: of an even number the mean of the middle two, rounded down.
/// 0 when `area` is empty or leaves the image.
uint32_t ComputeRectMedianU16(ConstFrameView image, const Rect& area);
uint32_t ComputeRectMedianU32(ConstSumView image, const Rect& area);

/// The largest median of the 64 x 64 blocks of the image. The median of a block or cell is the
/// upper of its middle values. Nothing for an empty image or when memory runs out.
std::optional<uint16_t> ComputeMaxBlockMedianU16(ConstFrameView image);
std::optional<uint32_t> ComputeMaxBlockMedianU32(ConstSumView image);

/// The largest median of the cells of `partition`, whose groups run side by side; 0 without cells.
/// Nothing for an empty image, or when memory runs out or a thread cannot start.
std::optional<uint16_t> ComputeMaxGridMedianU16(ConstFrameView image,
                                                const CGridPartition& partition);
std::optional<uint32_t> ComputeMaxGridMedianU32(ConstSumView image,
                                                const CGridPartition& partition);

}  // namespace fpdcalib
