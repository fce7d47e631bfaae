/*
 * Computes means and medians of whole images, rectangles and cells. The medians exist once as
 * templates for both pixel widths, and the exported functions pick the width. The two searches for
 * a largest median give each thread its own slot and take the maximum of the slots at the end.
 * Means and rectangle medians answer unusable input with 0, the searches with an empty optional.
 */
#include "correction/statistics/image_statistics.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <new>
#include <numeric>

#include "base/order_statistics.h"
#include "base/parallel.h"
#include "correction/statistics/cell_medians.h"

namespace fpdcalib {
namespace {

/// The number of groups is configured freely; beyond this many they share threads.
constexpr int kMaxGridThreads = 64;

// Averages the two middle values of a copy of the area, leaving the image untouched. std::midpoint
// cannot overflow, even for 32-bit sums, and rounds towards `lower`: 4 and 7 give 5.
template <class T>
uint32_t RectMedian(ImageView<const T> image, const Rect& area) {
  if (image.Empty() || !image.Bounds().Contains(area)) return 0;
  Image<T> values(image.Sub(area));
  const auto [lower, upper] = SelectMiddle(values.Pixels());
  return std::midpoint(lower, upper);
}

// Cuts the image into up to four horizontal bands, one per thread, and tiles each with blocks.
// Bands begin at multiples of 64 rows, and the last takes the remainder.
template <class T>
std::optional<T> MaxBlockMedian(ImageView<const T> image) {
  if (image.Empty()) return std::nullopt;

  // Each band is tiled by itself, so a last band of under 64 rows has cut blocks, not moved ones.
  const int blockRows = (image.Height() + kStatisticsBlock.height - 1) / kStatisticsBlock.height;
  // 600 rows make 10 rows of blocks, so 10 / 4 = 2 of them, or 128 rows, go to each band and 216
  // rows are left for the last. Fewer than four rows of blocks give 0 here, and then a single band
  // covers the image.
  const int bandHeight = blockRows / kStatisticsThreads * kStatisticsBlock.height;
  const int bandCount = bandHeight > 0 ? kStatisticsThreads : 1;
  std::array<CGridPartition, kStatisticsThreads> bands;
  for (int band = 0; band < bandCount; ++band) {
    const int end = band + 1 < bandCount ? (band + 1) * bandHeight : image.Height();
    // `end` is exclusive. The margins hide the other bands: for 600 rows, band 1 leaves out 128
    // rows above and 344 below.
    const Margins outside{.top = band * bandHeight, .bottom = image.Height() - end};
    if (!bands[band].Partition(image.GetSize(), outside, kStatisticsBlock, 1, false)) {
      return std::nullopt;
    }
  }

  std::array<T, kStatisticsThreads> largest{};
  try {
    RunOnThreads(bandCount,
                 [&](int band) { largest[band] = MaxCellMedian(image, bands[band].Cells()); });
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return std::ranges::max(largest);
}

// Threads take groups in strides, so that each group is searched once however many there are. With
// 100 groups and 64 threads, thread 0 takes groups 0 and 64, and thread 36 only its own.
template <class T>
std::optional<T> MaxGridMedian(ImageView<const T> image, const CGridPartition& partition) {
  if (image.Empty()) return std::nullopt;
  const int threadCount = std::min(partition.GroupCount(), kMaxGridThreads);
  std::array<T, kMaxGridThreads> largest{};
  const auto search = [&](int thread) {
    for (int group = thread; group < partition.GroupCount(); group += threadCount) {
      largest[thread] = std::max(largest[thread], MaxCellMedian(image, partition.Group(group)));
    }
  };
  try {
    if (!TryRunOnThreads(threadCount, search)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // Slots without a thread are still 0 and cannot win over a median, as the values are unsigned.
  return std::ranges::max(largest);
}

}  // namespace

uint32_t ComputeImageMean(ConstFrameView image) {
  if (image.Empty()) return 0;
  // A row's sum fits 32 bits, which vectorises twice as wide as a 64-bit one.
  assert(image.Width() <= kMaxFrameSide);
  // The total needs 64 bits: 300 x 300 pixels of 65535 already add up to about 5.9 billion.
  uint64_t total = 0;
  for (int y = 0; y < image.Height(); ++y) {
    total += std::accumulate(image.Row(y).begin(), image.Row(y).end(), uint32_t{0});
  }
  return static_cast<uint32_t>(total / image.GetSize().Area());
}

// The area must lie inside the image; it is not clipped. A result of 0 can therefore also mean
// that the area reached outside.
uint32_t ComputeRectMean(ConstFrameView image, const Rect& area) {
  if (image.Empty() || !image.Bounds().Contains(area)) return 0;
  return ComputeImageMean(image.Sub(area));
}

uint32_t ComputeRectMedianU16(ConstFrameView image, const Rect& area) {
  return RectMedian(image, area);
}

uint32_t ComputeRectMedianU32(ConstSumView image, const Rect& area) {
  return RectMedian(image, area);
}

std::optional<uint16_t> ComputeMaxBlockMedianU16(ConstFrameView image) {
  return MaxBlockMedian(image);
}

std::optional<uint32_t> ComputeMaxBlockMedianU32(ConstSumView image) {
  return MaxBlockMedian(image);
}

// Cells may reach beyond the image: MaxCellMedian cuts them to it and passes over those that end
// up empty.
std::optional<uint16_t> ComputeMaxGridMedianU16(ConstFrameView image,
                                                const CGridPartition& partition) {
  return MaxGridMedian(image, partition);
}

std::optional<uint32_t> ComputeMaxGridMedianU32(ConstSumView image,
                                                const CGridPartition& partition) {
  return MaxGridMedian(image, partition);
}

}  // namespace fpdcalib
