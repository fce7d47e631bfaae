// Finding the stripe. Rows whose standard deviation peaks are the candidates; among them wins the
// one whose even and odd pixels keep most consistently to opposite sides of the row's median.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <tuple>
#include <vector>

#include "correction/microphony.h"

namespace fpdcalib {
namespace {

/// This product accepts far darker pixels and judges a row by neighbours one row further out.
constexpr int kWideRangeProduct = 37;
/// Rows on either side with which a row is compared.
constexpr int kNeighbours = 3;

/// Median of 14-bit pixels. Larger values count as above every bin, and 0 is never the median.
class CMedian14 {
 public:
  void Add(uint16_t value) {
    if (value < histogram_.size()) ++histogram_[value];
    ++count_;
  }

  /// 0 when there is none.
  int Value() const {
    size_t reached = histogram_[0];
    for (size_t value = 1; value < histogram_.size(); ++value) {
      reached += histogram_[value];
      if (histogram_[value] > 0 && reached >= count_ / 2) return static_cast<int>(value);
    }
    return 0;
  }

 private:
  std::vector<uint32_t> histogram_ = std::vector<uint32_t>(1 << 14);
  size_t count_ = 0;
};

int Median14(ConstFrameView image) {
  CMedian14 median;
  for (int y = 0; y < image.Height(); ++y) {
    for (const uint16_t value : image.Row(y)) median.Add(value);
  }
  return median.Value();
}

/// One entry per row.
struct RowProfile {
  std::vector<double> mean;
  std::vector<float> sigma;
};

/// Replaces the outliers of the inner rows by the frame's median and measures those rows.
RowProfile CleanAndMeasureRows(FrameView image, bool wideRange) {
  const int median = Median14(image);
  const float lowest = wideRange ? 0.2F * median : median - 30.0F;
  const int highest = median + 500;

  const int height = image.Height();
  RowProfile rows{std::vector<double>(height), std::vector<float>(height)};
  for (int y = 1; y < height - 1; ++y) {
    const std::span<uint16_t> row = image.Row(y);
    std::ranges::replace_if(
        row, [&](uint16_t value) { return value < lowest || value > highest; }, median);
    rows.mean[y] = std::accumulate(row.begin(), row.end(), 0.0) / image.Width();
    rows.sigma[y] = CMicrophony::CalcStdDev(row, rows.mean[y]);
  }
  if (height > 2) {
    // The outermost rows are not measured; where one is looked at, its neighbour stands in.
    rows.sigma.front() = rows.sigma[1];
    rows.sigma.back() = rows.sigma[height - 2];
  }
  return rows;
}

template <class T>
double MeanOfThree(const std::vector<T>& values, int first) {
  return std::accumulate(&values[first], &values[first] + kNeighbours, 0.0) / kNeighbours;
}

bool HasSigmaPeak(const std::vector<float>& sigma, int y) {
  double around = 0;
  for (int other = y - kNeighbours; other <= y + kNeighbours; ++other) {
    if (other == y) continue;
    if (sigma[y] <= sigma[other]) return false;
    around += sigma[other];
  }
  return sigma[y] - around / (2 * kNeighbours) > 0.95;
}

/// Where the level does not rise across the row, the noise must: else it is an edge in the image.
bool LooksLikeAnEdge(const RowProfile& rows, int y, bool wideRange) {
  const double above = MeanOfThree(rows.mean, y - kNeighbours);
  const double below = MeanOfThree(rows.mean, y + 1);
  if (below > above) return false;
  if (wideRange && above > below && above > rows.mean[y]) return true;
  const int gap = wideRange ? 1 : 0;
  return MeanOfThree(rows.sigma, y + 1 + gap) <= MeanOfThree(rows.sigma, y - kNeighbours - gap);
}

bool HasBrightRowNearby(const std::vector<double>& mean, int y) {
  const auto window = std::span(mean).subspan(y - kNeighbours, 2 * kNeighbours + 1);
  const double largest = std::ranges::max(window);
  const double total = std::accumulate(window.begin(), window.end(), 0.0);
  return largest - (total - largest) / (2 * kNeighbours) > 2.5;
}

/// Of the even and of the odd pixels, so many lie on their own side of the row's median.
struct Alternation {
  /// The larger of the two counts.
  int balance;
  /// Their difference.
  int imbalance;
};

/// Nothing when the medians of the even and the odd pixels show no alternation.
std::optional<Alternation> MeasureAlternation(std::span<const uint16_t> row) {
  const size_t pairs = row.size() / 2;
  CMedian14 evenMedian;
  CMedian14 oddMedian;
  for (size_t pair = 0; pair < pairs; ++pair) {
    evenMedian.Add(row[2 * pair]);
    oddMedian.Add(row[2 * pair + 1]);
  }
  const int all = Median14({row.data(), {static_cast<int>(row.size()), 1}});
  const int even = evenMedian.Value();
  const int odd = oddMedian.Value();
  if ((all <=> even) == (even <=> odd)) return std::nullopt;

  const size_t lowColumn = even <= all ? 0 : 1;
  int low = 0;
  int high = 0;
  for (size_t pair = 0; pair < pairs; ++pair) {
    low += row[2 * pair + lowColumn] <= all;
    high += row[2 * pair + 1 - lowColumn] >= all;
  }
  return Alternation{std::max(low, high), std::abs(low - high)};
}

}  // namespace

float CMicrophony::CalcStdDev(std::span<const uint16_t> samples, double mean) {
  if (samples.size() < 2) return 0;
  double squares = 0;
  for (const uint16_t sample : samples) squares += (sample - mean) * (sample - mean);
  return std::sqrt(static_cast<float>(squares / static_cast<double>(samples.size() - 1)));
}

int CMicrophony::DetectMicrophonyRow(int productId, FrameView image, int referenceRow) const {
  constexpr int kReferenceReach = 10;
  constexpr int kMinBalance = 601;
  constexpr int kMaxImbalance = 100;
  if (image.Empty() || image.GetSize() != size_) return static_cast<int>(AuxiliaryResult::Failed);

  const bool wideRange = productId == kWideRangeProduct;
  const RowProfile rows = CleanAndMeasureRows(image, wideRange);
  int bestRow = 0;
  std::tuple<int, int, float> bestRank;
  for (int y = size_.height - 2 - kNeighbours; y > kNeighbours; --y) {
    if (referenceRow >= kReferenceReach && std::abs(y - referenceRow) <= kReferenceReach) continue;
    if (!HasSigmaPeak(rows.sigma, y) || LooksLikeAnEdge(rows, y, wideRange)) continue;
    if (!HasBrightRowNearby(rows.mean, y)) continue;

    const std::optional<Alternation> found = MeasureAlternation(image.Row(y));
    if (!found || found->balance < kMinBalance || found->imbalance > kMaxImbalance) continue;
    const std::tuple rank{found->balance, -found->imbalance, rows.sigma[y]};
    if (rank > bestRank) {
      bestRank = rank;
      bestRow = y;
    }
    if (found->imbalance == 0 && found->balance == size_.width / 2) break;
  }
  return bestRow;
}

}  // namespace fpdcalib
