#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/image.h"
#include "correction/auxiliary_result.h"
#include "defect/grid_partition.h"
#include "platform/thread.h"

namespace fpdcalib {

/// Statistics over the 64 x 64 blocks of frames of one size, on four threads. The last row and
/// column of blocks are moved back into the frame. `T` is uint16_t or uint32_t.
///
/// An object serves one call at a time and answers Busy to a second one without waiting. An image
/// that is empty or of another size gives Failed.
template <class T>
class CGainArithBaseT {
 public:
  explicit CGainArithBaseT(Size size) : size_(size) {}

  /// The number of blocks in which at least half of the pixels reach `threshold`, or the negative
  /// number of an AuxiliaryResult.
  int CountBrightBlocks(ImageView<const T> image, T threshold);

  /// Finds LargestMedian.
  AuxiliaryResult GetMaxBlockMedian(ImageView<const T> image);

  /// The largest of the blocks' upper middle values.
  T LargestMedian() const { return largestMedian_; }

  /// Duration of the last call that succeeded.
  uint32_t ElapsedMs() const { return elapsedMs_; }

 private:
  using Blocks = std::span<const CGridRectPair>;

  /// Hands each thread's blocks to `work`. The caller holds the guard.
  AuxiliaryResult ForEachGroup(ImageView<const T> image,
                               const std::function<void(int group, Blocks)>& work);

  Size size_;
  T largestMedian_ = 0;
  uint32_t elapsedMs_ = 0;
  CCriticalSection guard_;
};

}  // namespace fpdcalib
