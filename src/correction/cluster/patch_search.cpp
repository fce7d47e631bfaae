// Near an edge both the target window and the search region are shifted into the frame, so the
// pixel under repair need not be the centre of its window. Windows are therefore addressed by
// their top-left corners. Candidate windows are compared as they stand, defects included.
#include "correction/cluster/patch_search.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/processor.h"

namespace fpdcalib::cluster {
namespace {

constexpr int kMaxWindowRadius = 9;
constexpr int kMaxWindowSide = 2 * kMaxWindowRadius + 1;

/// The square around `centre`, shifted into the frame and cut where it is larger.
Rect FitSquare(Point centre, int radius, Size size) {
  const auto fit = [radius](int position, int length) {
    return std::max(radius, std::min(position, length - 1 - radius));
  };
  return Intersect(Around({fit(centre.y, size.height), fit(centre.x, size.width)}, radius),
                   Rect::Of(size));
}

/// A compared pixel of the target window.
struct Sample {
  int offset;  ///< From the window's corner, in the frame's memory.
  int value;
};

/// The window around the pixel under repair.
class CTarget {
 public:
  CTarget(const Canvas& canvas, const PatchSearch& search, Point pixel) {
    const Rect window = FitSquare(pixel, search.radii.window, canvas.image.GetSize());
    pixelInWindow_ = {pixel.y - window.top, pixel.x - window.left};
    for (int y = window.top; y <= window.bottom; ++y) {
      for (int x = window.left; x <= window.right; ++x) {
        const Mark mark = canvas.marks(y, x);
        if (mark == Mark::Defective) continue;
        mean_.Add(canvas.image(y, x));
        if (search.compareGoodOnly && mark != Mark::Good) continue;
        const ptrdiff_t offset = (y - window.top) * canvas.image.Stride() + (x - window.left);
        samples_[sampleCount_++] = {static_cast<int>(offset), canvas.image(y, x)};
      }
    }
  }

  std::span<const Sample> Samples() const { return {samples_.data(), sampleCount_}; }
  std::optional<uint16_t> Mean() const { return mean_.Value(); }
  /// The pixel of the window at `corner` that stands for the one under repair.
  Point SourceIn(Point corner) const { return corner + pixelInWindow_; }

 private:
  std::array<Sample, kMaxWindowSide * kMaxWindowSide> samples_;
  size_t sampleCount_ = 0;
  CMean mean_;
  Point pixelInWindow_;
};

/// The corners of the windows that the target is compared with.
class CCandidates {
 public:
  CCandidates(const PatchSearch& search, Size size, Point pixel, const Rect& avoid)
      : search_(search), area_(FitSquare(pixel, search.radii.range, size)), excluded_(avoid) {
    const int reach = 2 * search.radii.window;
    area_ = {area_.left, area_.top + search.firstRow, area_.right - reach, area_.bottom - reach};
    excluded_.left -= reach;
    excluded_.top -= reach;
  }

  const Rect& Area() const { return area_; }
  int RowStep() const { return search_.rowStep; }

  /// For a corner on one of the candidate rows.
  bool Admits(Point corner) const {
    if (excluded_.Contains(corner.y, corner.x)) return false;
    if (!search_.skipEven && !search_.skipOdd) return true;
    const int number = (corner.y - area_.top) / RowStep() * area_.Width() + corner.x - area_.left;
    return number % 2 == 0 ? !search_.skipEven : !search_.skipOdd;
  }

  /// Calls visit(corner) in raster order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (int y = area_.top; y <= area_.bottom; y += RowStep()) {
      for (int x = area_.left; x <= area_.right; ++x) {
        if (Admits({y, x})) visit(Point{y, x});
      }
    }
  }

 private:
  const PatchSearch& search_;
  Rect area_;
  Rect excluded_;
};

/// The first candidate with the least cost.
template <class Cost>
struct BestCandidate {
  std::optional<Point> corner;
  Cost cost = std::numeric_limits<Cost>::max();

  void Offer(Point candidate, Cost candidateCost) {
    if (candidateCost < cost) *this = {candidate, candidateCost};
  }
};

std::optional<Point> LeastDifferences(ConstFrameView image, std::span<const Sample> samples,
                                      const CCandidates& candidates) {
  BestCandidate<int> best;
  candidates.ForEach([&](Point corner) {
    const uint16_t* window = &image(corner.y, corner.x);
    int cost = 0;
    for (const Sample sample : samples) cost += std::abs(window[sample.offset] - sample.value);
    best.Offer(corner, cost);
  });
  return best.corner;
}

constexpr int kLanes = 8;

/// LeastDifferences for rows of at least kLanes candidates. The last block of a row is moved back
/// to end with it; a candidate that is offered twice cannot beat itself.
FPDCALIB_AVX2 std::optional<Point> LeastDifferencesAvx2(ConstFrameView image,
                                                        std::span<const Sample> samples,
                                                        const CCandidates& candidates) {
  BestCandidate<int> best;
  const Rect area = candidates.Area();
  for (int y = area.top; y <= area.bottom; y += candidates.RowStep()) {
    for (int block = area.left; block <= area.right; block += kLanes) {
      const int x = std::min(block, area.right + 1 - kLanes);
      const uint16_t* windows = &image(y, x);
      __m256i sums = _mm256_setzero_si256();
      for (const Sample& sample : samples) {
        const __m256i pixels = _mm256_cvtepu16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(windows + sample.offset)));
        const __m256i differences = _mm256_sub_epi32(pixels, _mm256_set1_epi32(sample.value));
        sums = _mm256_add_epi32(sums, _mm256_abs_epi32(differences));
      }
      const __m256i isBetter = _mm256_cmpgt_epi32(_mm256_set1_epi32(best.cost), sums);
      std::array<int, kLanes> costs;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(costs.data()), sums);
      for (unsigned lanes = _mm256_movemask_ps(_mm256_castsi256_ps(isBetter)); lanes != 0;
           lanes &= lanes - 1) {
        const int lane = std::countr_zero(lanes);
        if (candidates.Admits({y, x + lane})) best.Offer({y, x + lane}, costs[lane]);
      }
    }
  }
  return best.corner;
}

std::optional<Point> LeastAngle(ConstFrameView image, std::span<const Sample> samples,
                                const CCandidates& candidates) {
  // Adding it rounds away the last bits of an angle, so that nearly equal angles tie.
  constexpr double kAngleBias = 100.0;
  int64_t targetSquares = 0;
  for (const Sample sample : samples) targetSquares += int64_t{sample.value} * sample.value;
  const double targetLength = std::sqrt(static_cast<double>(targetSquares));

  BestCandidate<double> best;
  double highestCosine = -1;
  candidates.ForEach([&](Point corner) {
    const uint16_t* window = &image(corner.y, corner.x);
    int64_t products = 0;
    int64_t squares = 0;
    for (const Sample sample : samples) {
      const int64_t value = window[sample.offset];
      products += value * sample.value;
      squares += value * value;
    }
    const double lengths = std::sqrt(static_cast<double>(squares)) * targetLength;
    if (lengths == 0) return;
    // Rounding can put the cosine of a perfect match above 1.
    const double cosine = std::min(static_cast<double>(products) / lengths, 1.0);
    if (cosine <= highestCosine) return;
    highestCosine = cosine;
    best.Offer(corner, std::acos(cosine) + kAngleBias);
  });
  return best.corner;
}

std::optional<Point> LastWithinRatio(const Canvas& canvas, const CTarget& target,
                                     const CCandidates& candidates, Mark order) {
  std::optional<Point> withGoodSource;
  std::optional<Point> withRepairedSource;
  candidates.ForEach([&](Point corner) {
    const uint16_t* window = &canvas.image(corner.y, corner.x);
    const bool passes = std::ranges::all_of(target.Samples(), [window](Sample sample) {
      const float ratio =
          static_cast<float>(sample.value + 1) / static_cast<float>(window[sample.offset] + 1);
      return ratio >= 0.99F && ratio <= 1.01F;
    });
    if (!passes) return;
    const Mark mark = canvas.MarkAt(target.SourceIn(corner));
    if (mark < order) (mark == Mark::Good ? withGoodSource : withRepairedSource) = corner;
  });
  return withGoodSource ? withGoodSource : withRepairedSource;
}

std::optional<Point> FindBestPatch(const Canvas& canvas, const CTarget& target,
                                   const CCandidates& candidates, PatchMeasure measure,
                                   Mark order) {
  if (target.Samples().empty()) return std::nullopt;
  if (measure == PatchMeasure::Angle) return LeastAngle(canvas.image, target.Samples(), candidates);
  if (measure == PatchMeasure::Ratio) {
    if (const auto corner = LastWithinRatio(canvas, target, candidates, order)) return corner;
  }
  return candidates.Area().Width() >= kLanes && HasAvx2()
             ? LeastDifferencesAvx2(canvas.image, target.Samples(), candidates)
             : LeastDifferences(canvas.image, target.Samples(), candidates);
}

}  // namespace

SearchRadii ResolveRadii(SearchRadii configured, Size size, SearchRadii defaults) {
  const int window = configured.window == kDefaultRadius ? defaults.window : configured.window;
  const int range = configured.range == kDefaultRadius ? defaults.range : configured.range;
  const int fittingRange = (std::min(size.width, size.height) - 1) / 2;
  return {std::clamp(window, 1, kMaxWindowRadius), std::max(std::min(range, fittingRange), 1)};
}

int AffordableRange(SearchRadii radii, size_t defectCount) {
  constexpr double kMaxComparisons = 1e10;
  constexpr int kAlwaysAffordable = 50;
  const double perDefect = kMaxComparisons / static_cast<double>(std::max<size_t>(defectCount, 1));
  const int regionSide = static_cast<int>(std::sqrt(perDefect)) / (2 * radii.window + 1);
  return std::min(radii.range, std::max(regionSide / 2, kAlwaysAffordable));
}

std::optional<uint16_t> EstimatePixel(const Canvas& canvas, const PatchSearch& search, Point pixel,
                                      const Rect& avoid, Mark order) {
  const CTarget target(canvas, search, pixel);
  const CCandidates candidates(search, canvas.image.GetSize(), pixel, avoid);
  if (const auto corner = FindBestPatch(canvas, target, candidates, search.measure, order)) {
    const Point source = target.SourceIn(*corner);
    if (canvas.MarkAt(source) < order) return canvas.ValueAt(source);
  }
  return target.Mean();
}

}  // namespace fpdcalib::cluster
