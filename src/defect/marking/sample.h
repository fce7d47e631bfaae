#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/image.h"
#include "base/order_statistics.h"

namespace fpdcalib {

/// `count` times the same value in a sorted sequence.
struct ValueRun {
  int value = 0;
  int count = 0;
};

/// The middle of the sorted sequence `runs`, which holds `size` values, at least one.
MiddleValues<int> MiddleOf(std::span<const ValueRun> runs, int size);

/// The standard deviation of `size` values whose squared deviations add up to `squares`.
double Sigma(double squares, int size, bool populationSigma);

/// Pixel values in ascending order. A histogram takes the place of a sort, so the cost is linear
/// in the pixels. It is large: use one object for many collections.
class CSample {
 public:
  /// Replaces the values by those of the pixels of `area` for which `accept(y, x)` holds.
  template <class Accept>
  void Collect(ConstFrameView image, const Rect& area, Accept accept) {
    for (int y = area.top; y <= area.bottom; ++y) {
      for (int x = area.left; x <= area.right; ++x) {
        if (!accept(y, x)) continue;
        const uint16_t value = image(y, x);
        if (counts_[value]++ == 0) present_[value / 64] |= uint64_t{1} << (value % 64);
      }
    }
    MoveHistogramToRuns();
  }

  void Collect(ConstFrameView image, const Rect& area);

  int Count() const { return count_; }
  std::span<const ValueRun> Runs() const { return runs_; }

  // These need at least one value.
  double Mean() const { return static_cast<double>(sum_) / count_; }
  MiddleValues<int> Middle() const { return MiddleOf(runs_, count_); }
  double Median() const;
  int TruncatedMedian() const { return static_cast<int>(Median()); }
  double Sigma(bool populationSigma) const;

  /// The standard deviation after every value farther than `trim` from the median has been
  /// replaced by the median.
  double TrimmedSigma(float trim, bool populationSigma) const;

 private:
  static constexpr int kValues = UINT16_MAX + 1;

  void MoveHistogramToRuns();
  template <class Replace>
  double SigmaOf(Replace replace, bool populationSigma) const;

  // Both are all zero between collections.
  std::vector<int> counts_ = std::vector<int>(kValues);
  std::array<uint64_t, kValues / 64> present_{};

  std::vector<ValueRun> runs_;
  int count_ = 0;
  int64_t sum_ = 0;
};

}  // namespace fpdcalib
