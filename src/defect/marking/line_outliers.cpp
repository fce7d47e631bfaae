/*
 * Finds lines whose level departs from their surroundings and marks them in the map. One test
 * judges an area by the spread of its column medians, one compares fixed columns with the pixels
 * around them, and one sums segments of rows and columns against the mean of a cleaned copy. The
 * tests leave the image unchanged and return a count, or kRejected for a map or settings they
 * cannot test. ComputeLineMedians is different: it overwrites corners of the image itself and
 * marks nothing.
 */
#include "defect/marking/line_outliers.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/saturate.h"
#include "defect/marking/sample.h"

namespace fpdcalib {
namespace {

// The columns are 62, 188, 314 and so on; the last, 2204, is 17 pitches after the first.
constexpr int kFirstFixedColumn = 62;
constexpr int kFixedColumnPitch = 126;
constexpr int kLastFixedColumn = 2204;

enum class Halves { RoundDown, RoundUp };

// Halves are rounded in each row and once more over the rows. Middle values 5 and 6 give 5 with
// RoundDown and 6 with RoundUp.
int MedianOfRowMedians(ConstFrameView image, const Rect& area, Halves halves) {
  const auto median = [halves](MiddleValues<int> middle) {
    return (middle.lower + middle.upper + (halves == Halves::RoundUp ? 1 : 0)) / 2;
  };
  CSample sample;
  std::vector<int> medians;
  for (int y = area.top; y <= area.bottom; ++y) {
    sample.Collect(image, {area.left, y, area.right, y});
    medians.push_back(median(sample.Middle()));
  }
  return median(SelectMiddle<int>(medians));
}

/// A copy of `image` in which the median stands for the values far from it.
Frame WithoutOutliers(ConstFrameView image, float clampFactor) {
  const int median = MedianOfRowMedians(image, image.Bounds(), Halves::RoundDown);
  // A median of 1000 and a factor of 0.25 keep 750 to 1250, both included; anything outside
  // becomes 1000.
  const int low = SaturateCast<int>((1 - clampFactor) * static_cast<float>(median));
  const int high = SaturateCast<int>((1 + clampFactor) * static_cast<float>(median));
  Frame clamped(image);
  for (uint16_t& value : clamped.Pixels()) value = value < low || value > high ? median : value;
  return clamped;
}

/// Marks the rows of `image` that have a failing segment, and counts their pixels.
template <class MapLines, class ImageLines>
int64_t MarkFailingLines(MapLines map, ImageLines image, double mean, const SegmentTest& test) {
  const int length = std::min(test.segmentLength, image.Width());
  // The limits are scaled to sums, which saves a division per segment: mean 100, length 300 and
  // factor 0.25 allow 22500 to 37500.
  const double low = (1 - test.segmentFactor) * mean * length;
  const double high = (1 + test.segmentFactor) * mean * length;
  const auto fails = [&](int y) {
    for (int start = 0; start < image.Width(); start += length) {
      // The last segment is moved back rather than shortened, since the limits hold for full
      // segments only. At width 1000 and length 300 it covers 700..999.
      const int end = std::min(start + length, image.Width());
      int sum = 0;
      for (int x = end - length; x < end; ++x) sum += image(y, x);
      if (sum < low || sum > high) return true;
    }
    return false;
  };
  int64_t pixels = 0;
  for (int y = 0; y < image.Height(); ++y) {
    if (!fails(y)) continue;
    // One failing segment condemns the whole line. Pixels that were marked before are counted
    // again.
    for (int x = 0; x < image.Width(); ++x) map(y, x) = kMarked;
    pixels += image.Width();
  }
  return pixels;
}

}  // namespace

int FindDefectColumnsByMedianInRects(MapView map, ConstFrameView image, const Rect& area,
                                     Factors factors) {
  // A single column has no spread to compare with.
  if (area.Empty() || area.Width() < 2) return 0;
  CSample sample;
  std::vector<double> medians;
  for (int x = area.left; x <= area.right; ++x) {
    sample.Collect(image, {x, area.top, x, area.bottom});
    medians.push_back(sample.Median());
  }
  std::ranges::sort(medians);
  const int count = area.Width();
  const double mean = std::accumulate(medians.begin(), medians.end(), 0.0) / count;
  double squares = 0;
  for (const double median : medians) squares += (median - mean) * (median - mean);
  // Sigma is taken around the mean, but the limits are centred on the median of the medians, which
  // a few bad columns hardly move. For an odd count both indices are the same.
  const double centre = (medians[(count - 1) / 2] + medians[count / 2]) / 2;
  // The pixels of the whole area are handed over for the test, not the column medians.
  return MarkBeyondSigma(map, image, area, centre, Sigma(squares, count, false), factors);
}

int FindDefectColumnsByMedian(MapView map, ConstFrameView image, const Margins& margins,
                              Factors factors) {
  if (!IsTestable(map.GetSize(), margins)) return kRejected;
  return FindDefectColumnsByMedianInRects(map, image, InnerRect(map.GetSize(), margins), factors);
}

int MarkLineStatOutliersU16(MapView map, ConstFrameView image, Factors factors,
                            bool populationSigma) {
  if (!IsTestable(map.GetSize())) return kRejected;
  const int lastRow = map.Height() - 1;
  const int lastColumn = std::min(kLastFixedColumn, map.Width() - 1);
  CSample sample;
  int marked = 0;
  for (int column = kFirstFixedColumn; column <= lastColumn; column += kFixedColumnPitch) {
    // At the first and last fixed column the neighbour is the column itself, so the sample comes
    // from one side only: 63..186 for column 62. Column 188 gets 63..312.
    const int previous = std::max(column - kFixedColumnPitch, kFirstFixedColumn);
    const int next = std::min(column + kFixedColumnPitch, kLastFixedColumn);
    // The tested column, pixels already marked and zero pixels stay out of the reference values.
    sample.Collect(image, Intersect({previous + 1, 0, next - 2, lastRow}, map.Bounds()),
                   [=](int y, int x) { return x != column && map(y, x) == 0 && image(y, x) != 0; });
    // Too few values for a spread; the column is left as it is.
    if (sample.Count() < 2) continue;
    marked += MarkBeyondSigma(map, image, {column, 0, column, lastRow}, sample.TruncatedMedian(),
                              sample.Sigma(populationSigma), factors);
  }
  return marked;
}

int MarkLineStatOutliersU16B(MapView map, ConstFrameView image, const SegmentTest& test) {
  if (!IsTestable(map.GetSize()) || test.segmentLength < 1) return kRejected;
  const Frame clamped = WithoutOutliers(image, test.clampFactor);
  const auto values = clamped.Pixels();
  // Taken from the cleaned copy, so single extreme pixels shift neither this mean nor the segment
  // sums.
  const double mean =
      static_cast<double>(std::accumulate(values.begin(), values.end(), int64_t{0})) /
      static_cast<double>(values.size());
  const int64_t inRows = MarkFailingLines(map, clamped.View(), mean, test);
  // The transposed views turn columns into rows for the same code. Marks from the first pass have
  // no influence here, but a pixel in both a failing row and a failing column counts twice.
  const int64_t inColumns =
      MarkFailingLines(TransposedView(map), TransposedView(clamped.View()), mean, test);
  return SaturateCast<int>(inRows + inColumns);
}

void ComputeLineMedians(FrameView image, int chamferLength, const Rect& area) {
  if (chamferLength < 1) return;
  // Computed before the fill, so the new values cannot affect it.
  const auto level = static_cast<uint16_t>(MedianOfRowMedians(image, area, Halves::RoundUp));
  for (int y = 0; y < chamferLength; ++y) {
    // Fills a triangle in each upper corner: a length of 3 sets 3, 2 and 1 pixels at both ends of
    // rows 0 to 2. The image must be at least that wide and high.
    std::ranges::fill(image.Row(y).first(chamferLength - y), level);
    std::ranges::fill(image.Row(y).last(chamferLength - y), level);
  }
}

}  // namespace fpdcalib
