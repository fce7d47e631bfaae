/*
 * Reduces a histogram of pixel values to ascending runs and computes the order statistics and
 * spreads from these. Collect fills the counts, MoveHistogramToRuns empties them into the runs,
 * and the statistics read only the runs and their totals, so they hold until the next collection.
 */
#include "defect/marking/sample.h"

#include <bit>
#include <cmath>
#include <utility>

namespace fpdcalib {
namespace {

// `rank` counts from 0 and must be below the total count, or the walk leaves the runs.
int ValueAt(std::span<const ValueRun> runs, int rank) {
  size_t run = 0;
  for (; rank >= runs[run].count; ++run) rank -= runs[run].count;
  return runs[run].value;
}

}  // namespace

MiddleValues<int> MiddleOf(std::span<const ValueRun> runs, int size) {
  // Four values give ranks 1 and 2; five give rank 2 twice.
  return {ValueAt(runs, (size - 1) / 2), ValueAt(runs, size / 2)};
}

double Sigma(double squares, int size, bool populationSigma) {
  // A single value without `populationSigma` gives 0 / 0, a NaN, with which MarkBeyondSigma marks
  // nothing.
  return std::sqrt(squares / (populationSigma ? size : size - 1));
}

void CSample::Collect(ConstFrameView image, const Rect& area) {
  Collect(image, area, [](int, int) { return true; });
}

void CSample::MoveHistogramToRuns() {
  runs_.clear();
  count_ = 0;
  sum_ = 0;
  for (int word = 0; word < std::ssize(present_); ++word) {
    // `bits` is a reference, so clearing its lowest set bit each time also resets `present_`. Bit
    // 2 of word 2 stands for the value 130. Only counts that were used are visited and reset.
    for (uint64_t& bits = present_[word]; bits != 0; bits &= bits - 1) {
      const int value = word * 64 + std::countr_zero(bits);
      const int count = std::exchange(counts_[value], 0);
      runs_.push_back({value, count});
      count_ += count;
      sum_ += int64_t{value} * count;
    }
  }
}

double CSample::Median() const {
  const auto [lower, upper] = Middle();
  return (lower + upper) * 0.5;
}

template <class Replace>
double CSample::SigmaOf(Replace replace, bool populationSigma) const {
  double sum = 0;
  for (const ValueRun& run : runs_) sum += replace(run.value) * run.count;
  const double mean = sum / count_;

  // Term by term, not count times the term: a pixel that lies exactly on a bound is decided by the
  // last bit of sigma, and a map must not depend on how the values are stored.
  double squares = 0;
  for (const ValueRun& run : runs_) {
    const double deviation = replace(run.value) - mean;
    for (int i = 0; i < run.count; ++i) squares += deviation * deviation;
  }
  return fpdcalib::Sigma(squares, count_, populationSigma);
}

double CSample::Sigma(bool populationSigma) const {
  return SigmaOf([](double value) { return value; }, populationSigma);
}

double CSample::TrimmedSigma(float trim, bool populationSigma) const {
  const double median = Median();
  // A value exactly `trim` away is kept as it is.
  return SigmaOf([&](double value) { return std::abs(value - median) > trim ? median : value; },
                 populationSigma);
}

}  // namespace fpdcalib
