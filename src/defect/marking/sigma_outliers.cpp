/*
 * Computes a centre and a spread for each cell and marks the pixels too far from that centre. Each
 * test has one worker that does the statistics, and thin wrappers bind its settings and pass it to
 * RunOnBlocks or RunOnCells. The edge test, and the median test if told to, feed their marks back
 * into the next round's statistics; the robust and trimmed tests derive their bounds from the
 * image alone. Only the robust worker locks the map, so the others need cells that do not overlap
 * between threads.
 */
#include "defect/marking/sigma_outliers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "defect/marking/sample.h"

namespace fpdcalib {
namespace {

/// The sum of `markCell(cell, sample)`, with one sample to work in.
template <class MarkCell>
int MarkEachCell(Cells cells, MarkCell markCell) {
  // Created per call, so concurrent workers do not share a histogram, while the cells of one call
  // reuse its large buffers.
  CSample sample;
  int marked = 0;
  for (const CGridRectPair& cell : cells) marked += markCell(cell, sample);
  return marked;
}

/// Calls `use` with the predicate on (y, x) that `choice` stands for.
template <class Use>
auto WithChoice(PixelChoice choice, ConstMapView map, ConstFrameView image, Use use) {
  // The choice is made once, outside the pixel loop, and each predicate reaches `use` as its own
  // type. `use` must return the same type for all three, since the return type is deduced.
  if (choice == PixelChoice::Unmarked) return use([map](int y, int x) { return map(y, x) == 0; });
  if (choice == PixelChoice::NonZero)
    return use([image](int y, int x) { return image(y, x) != 0; });
  return use([](int, int) { return true; });
}

void Collect(CSample& sample, ConstMapView map, ConstFrameView image, const Rect& cell,
             PixelChoice choice) {
  WithChoice(choice, map, image, [&](auto accept) { sample.Collect(image, cell, accept); });
}

// `mean` comes from the caller and may belong to a different selection of pixels than the one
// summed here.
double SquaredDeviations(ConstMapView map, ConstFrameView image, const Rect& cell,
                         PixelChoice choice, double mean) {
  return WithChoice(choice, map, image, [&](auto accept) {
    double squares = 0;
    for (int y = cell.top; y <= cell.bottom; ++y) {
      for (int x = cell.left; x <= cell.right; ++x) {
        if (accept(y, x)) squares += (image(y, x) - mean) * (image(y, x) - mean);
      }
    }
    return squares;
  });
}

/// The median of |value - median| / sigma.
double MedianDeviation(const CSample& sample, double median, double sigma) {
  // Twice the deviations, which are whole numbers.
  std::vector<ValueRun> deviations(sample.Runs().begin(), sample.Runs().end());
  for (ValueRun& run : deviations) run.value = static_cast<int>(2 * std::abs(run.value - median));
  // Over ascending values the deviations first fall and then rise. Reversing the falling part
  // leaves two ascending parts to merge, which saves a sort. The values 1, 3, 4, 9 have the median
  // 3.5 and doubled deviations 5, 1, 1, 11; merged they are 1, 1, 5, 11, whose middle 1 and 5 give
  // 1.5 / sigma.
  const auto turn = std::ranges::min_element(deviations, {}, &ValueRun::value);
  std::reverse(deviations.begin(), turn);
  std::ranges::inplace_merge(deviations, turn, {}, &ValueRun::value);
  const auto [lower, upper] = MiddleOf(deviations, sample.Count());
  return (lower * 0.5 / sigma + upper * 0.5 / sigma) / 2;
}

/// The lowest value of `sample` for which the rising condition `holds`; above all if none.
template <class Condition>
int FirstValueWhere(const CSample& sample, Condition holds) {
  // The binary search relies on the runs being ascending and on `holds` staying true once it has
  // become true.
  const auto run =
      std::ranges::partition_point(sample.Runs(), std::not_fn(holds), &ValueRun::value);
  return run == sample.Runs().end() ? UINT16_MAX + 1 : run->value;
}

// The cell has to touch row 0 itself, so a block that a top margin pushes down does not count as a
// corner.
bool IsTopCorner(const Rect& cell, int frameWidth) {
  return cell.top == 0 && (cell.left == 0 || cell.right == frameWidth - 1);
}

}  // namespace

int MarkEdgeSigmaOutliersInCells(MapView map, ConstFrameView image, const EdgeSigmaTest& test,
                                 Cells cells) {
  return MarkEachCell(cells, [&](const CGridRectPair& cell, CSample& sample) {
    return MarkUntilStable([&] {
      // Sampled anew each round: pixels marked in the last round drop out, which usually narrows
      // sigma and can expose further outliers. Marks are never removed, so the rounds come to an
      // end.
      Collect(sample, map, image, cell, PixelChoice::Unmarked);
      if (sample.Count() < kMinNeighbourhood) return 0;
      const double median = sample.Median();
      const double sigma = sample.Sigma(test.populationSigma);
      int marked = MarkBeyondSigma(map, image, cell, median, sigma, test.factors);
      // The strip is judged by the statistics of the cell, and its pixels outside the cell never
      // enter the sample. Where it covers the cell, `edge` applies there too; pixels just marked
      // are not counted twice.
      if (cell.flag) marked += MarkBeyondSigma(map, image, cell.second, median, sigma, test.edge);
      return marked;
    });
  });
}

int MarkBlockEdgeSigmaOutliers(MapView map, ConstFrameView image, const BlockLayout& layout,
                               const EdgeSigmaTest& test) {
  return RunOnBlocks(map.GetSize(), layout,
                     std::bind_front(MarkEdgeSigmaOutliersInCells, map, image, test));
}

// Groups run at the same time and this worker reads and writes the map without a lock, so cells
// and strips of different groups must not share pixels.
int RunEdgeSigmaCellsInThreads(MapView map, ConstFrameView image, const CGridPartition& partition,
                               const EdgeSigmaTest& test) {
  return RunOnCells(partition, std::bind_front(MarkEdgeSigmaOutliersInCells, map, image, test));
}

int MarkMedianSigmaOutliersInCells(MapView map, ConstFrameView image, const MedianSigmaTest& test,
                                   Cells cells) {
  // With `sigmaOverUnmarked` only the sum of squares changes its pixels. For 10, 10, 10 and a
  // marked 50 under PixelChoice::All the mean stays 20 and the divisor 3: the sum falls from 1200
  // to 300, and sigma from 20 to 10.
  const PixelChoice spreadOver = test.sigmaOverUnmarked ? PixelChoice::Unmarked : test.sample;
  return MarkEachCell(cells, [&](const Rect& cell, CSample& sample) {
    const auto markOnce = [&] {
      Collect(sample, map, image, cell, test.sample);
      // Keeps the mean defined and the divisor n - 1 above zero.
      if (sample.Count() < 2) return 0;
      const double squares = SquaredDeviations(map, image, cell, spreadOver, sample.Mean());
      const double sigma = Sigma(squares, sample.Count(), test.populationSigma);
      return MarkBeyondSigma(map, image, cell, sample.TruncatedMedian(), sigma, test.factors);
    };
    // Repeating matters only if the sample or the squares depend on the marks; otherwise the
    // second round finds the same bounds and marks nothing.
    return test.iterate ? MarkUntilStable(markOnce) : markOnce();
  });
}

int MarkBlockMedianSigmaOutliers(MapView map, ConstFrameView image, const BlockLayout& layout,
                                 const MedianSigmaTest& test) {
  return RunOnBlocks(map.GetSize(), layout,
                     std::bind_front(MarkMedianSigmaOutliersInCells, map, image, test));
}

int RunMedianSigmaCellsInThreads(MapView map, ConstFrameView image, const CGridPartition& partition,
                                 const MedianSigmaTest& test) {
  return RunOnCells(partition, std::bind_front(MarkMedianSigmaOutliersInCells, map, image, test));
}

// The bounds do not depend on the map, so overlapping cells give the same marks in any order.
int MarkRobustSigmaOutliersInCells(MapView map, std::mutex& mapLock, ConstFrameView image,
                                   const RobustSigmaTest& test, Cells cells) {
  return MarkEachCell(cells, [&](const Rect& cell, CSample& sample) {
    sample.Collect(image, cell);
    // With a single distinct value sigma would be 0 and the divisions by it meaningless.
    if (sample.Runs().size() < 2) return 0;
    const double median = sample.Median();
    const double sigma = sample.Sigma(test.populationSigma);
    // If more than half of the pixels equal the median, the spread is 0, and with finite factors
    // every other value in the cell is marked.
    const double spread = MedianDeviation(sample, median, sigma);
    const double widening = test.doubleAtCorners && IsTopCorner(cell, image.Width()) ? 2 : 1;
    const double low = -widening * test.factors.lo * spread;
    const double high = widening * test.factors.hi * spread;

    // Sigma cancels, except for its rounding, which decides the many values right on a bound.
    const int firstGood =
        FirstValueWhere(sample, [&](int value) { return !((value - median) / sigma < low); });
    // If no value is too high this is 65536, and the last good value passed on below becomes
    // 65535, which leaves the upper side open.
    const int firstTooHigh =
        FirstValueWhere(sample, [&](int value) { return (value - median) / sigma > high; });
    // The statistics above only read the image, so the lock covers just the marking. It is needed
    // because blocks grown to the minimum size can overlap those of another thread.
    const std::scoped_lock lock(mapLock);
    return MarkOutside(map, image, cell, firstGood, firstTooHigh - 1);
  });
}

int MarkBlockRobustSigmaOutliers(MapView map, ConstFrameView image, const BlockLayout& layout,
                                 Size minBlock, const RobustSigmaTest& test) {
  // RunOnBlocks checks only the larger of block and minimum, so a bad `minBlock` would go
  // unnoticed beside a large block.
  if (!IsTestable(minBlock)) return kRejected;
  std::mutex mapLock;
  return RunOnBlocks(
      map.GetSize(), layout,
      std::bind_front(MarkRobustSigmaOutliersInCells, map, std::ref(mapLock), image, test),
      minBlock);
}

int RunRobustSigmaCellsInThreads(MapView map, ConstFrameView image, const CGridPartition& partition,
                                 const RobustSigmaTest& test) {
  // One mutex for all groups. It is bound with std::ref because bind_front copies its arguments
  // and a mutex cannot be copied.
  std::mutex mapLock;
  return RunOnCells(partition, std::bind_front(MarkRobustSigmaOutliersInCells, map,
                                               std::ref(mapLock), image, test));
}

int MarkTrimmedSigmaOutliersInCells(MapView map, ConstFrameView image, const TrimmedSigmaTest& test,
                                    Cells cells) {
  return MarkEachCell(cells, [&](const Rect& cell, CSample& sample) {
    sample.Collect(image, cell);
    if (sample.Count() < 2) return 0;
    // For 100, 100, 101, 400 and a trim of 50 the median is 100.5, and 400 counts as that. Sigma
    // is then about 0.48 instead of 150, so with factors of 3 the values 100 and 101 stay and 400
    // is marked. One pass is enough, as the bounds ignore the map.
    return MarkBeyondSigma(map, image, cell, sample.Median(),
                           sample.TrimmedSigma(test.trim, test.populationSigma), test.factors);
  });
}

int MarkBlockTrimmedSigmaOutliers(MapView map, ConstFrameView image, const BlockLayout& layout,
                                  const TrimmedSigmaTest& test) {
  return RunOnBlocks(map.GetSize(), layout,
                     std::bind_front(MarkTrimmedSigmaOutliersInCells, map, image, test));
}

// As the worker takes no lock, cells of different groups must not overlap here either.
int RunTrimmedSigmaCellsInThreads(MapView map, ConstFrameView image,
                                  const CGridPartition& partition, const TrimmedSigmaTest& test) {
  return RunOnCells(partition, std::bind_front(MarkTrimmedSigmaOutliersInCells, map, image, test));
}

}  // namespace fpdcalib
