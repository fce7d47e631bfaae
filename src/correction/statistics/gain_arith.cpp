/*
 * Splits a frame into blocks, spreads them over threads in groups and combines what the groups
 * find. Both public calls take the guard first and hold it until they return, because ForEachGroup
 * writes the shared duration and GetMaxBlockMedian the shared median.
 */
#include "correction/statistics/gain_arith.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>

#include "base/parallel.h"
#include "correction/statistics/cell_medians.h"
#include "platform/clock.h"

namespace fpdcalib {

template <class T>
int CGainArithBaseT<T>::CountBrightBlocks(ImageView<const T> image, T threshold) {
  const auto entered = TryEnter(guard_);
  if (!entered) return static_cast<int>(AuxiliaryResult::Busy);

  // The groups count at the same time, hence the atomic.
  std::atomic<int> count = 0;
  const AuxiliaryResult result = ForEachGroup(image, [&](int /*group*/, Blocks blocks) {
    for (const CGridRect& block : blocks) {
      // For whole numbers, reaching `threshold` means exceeding `threshold` - 1. Pixels 40, 90,
      // 100, 120 count for 100: two are not above 99, which is no more than half. At 0 the
      // subtraction would wrap around, and each block qualifies anyway.
      if (threshold == 0 || MedianExceeds<T>(image.Sub(block), threshold - 1)) ++count;
    }
  });
  return result == AuxiliaryResult::Ok ? count.load() : static_cast<int>(result);
}

template <class T>
AuxiliaryResult CGainArithBaseT<T>::GetMaxBlockMedian(ImageView<const T> image) {
  const auto entered = TryEnter(guard_);
  if (!entered) return AuxiliaryResult::Busy;

  // Each group writes a slot of its own, so this needs no lock.
  std::array<T, kStatisticsThreads> largest{};
  const AuxiliaryResult result = ForEachGroup(
      image, [&](int group, Blocks blocks) { largest[group] = MaxCellMedian(image, blocks); });
  // After a failure the median of the last successful call stays.
  if (result == AuxiliaryResult::Ok) largestMedian_ = std::ranges::max(largest);
  return result;
}

template <class T>
AuxiliaryResult CGainArithBaseT<T>::ForEachGroup(
    ImageView<const T> image, const std::function<void(int group, Blocks)>& work) {
  if (image.Empty() || image.GetSize() != size_) return AuxiliaryResult::Failed;
  const uint32_t start = TickCountMs();
  CGridPartition blocks;
  if (!blocks.Partition(size_, {}, kStatisticsBlock, kStatisticsThreads, false)) {
    return AuxiliaryResult::OutOfMemory;
  }
  try {
    const auto task = [&](int group) { work(group, blocks.Group(group)); };
    if (!TryRunOnThreads(blocks.GroupCount(), task)) return AuxiliaryResult::ThreadStartFailed;
  } catch (const std::bad_alloc&) {
    return AuxiliaryResult::OutOfMemory;
  }
  elapsedMs_ = TickCountMs() - start;
  return AuxiliaryResult::Ok;
}

// The template bodies are defined here, so another `T` needs its own line to link.
template class CGainArithBaseT<uint16_t>;
template class CGainArithBaseT<uint32_t>;

}  // namespace fpdcalib
