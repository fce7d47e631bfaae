// Removing the stripes. Each column is followed by polynomials of degree 9 over seven overlapping
// bands of rows, and a pixel that strays from its polynomial takes the polynomial's value.
#include "correction/microphony.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "base/parallel.h"
#include "base/saturate.h"
#include "correction/statistics/poly_fit.h"

namespace fpdcalib {
namespace {

constexpr int kWorkerCount = 4;
constexpr int kBandCount = 7;
/// Rows by which the fit of a band reaches into its neighbours.
constexpr int kOverlap = 20;
constexpr int kDegree = 9;

/// Rows of a band that are corrected with one tolerance.
struct ZonePart {
  Band rows;
  float tolerance;
};

struct RowBand {
  Band fit;
  std::array<ZonePart, 3> zone;
};

RowBand MakeRowBand(int height, int index) {
  const int start = index * (height / kBandCount);
  const bool last = index == kBandCount - 1;
  const int end = last ? height - 1 : start + height / kBandCount;
  const int overlapBelow = last ? 0 : kOverlap;
  const int midStart = start + kOverlap;
  const int midEnd = end - overlapBelow;
  return {{std::max(start - kOverlap, 1), std::min(end + overlapBelow, height)},
          {{{{std::max(start, 1), midStart}, 12}, {{midStart, midEnd}, 12}, {{midEnd, end}, 20}}}};
}

/// Corrects columns one band at a time. Each worker has its own.
class CColumnCorrector {
 public:
  CColumnCorrector(FrameView image, MapView defectMap, int referenceRow, uint32_t seed)
      : image_(image),
        defectMap_(defectMap),
        referenceRow_(referenceRow),
        positions_(image.Height()),
        dither_(seed) {
    std::iota(positions_.begin(), positions_.end(), 0.0F);
  }

  void Correct(int x, const RowBand& band) {
    if (band.fit.begin >= band.fit.end) return;
    double sum = 0;
    for (int y = band.fit.begin; y < band.fit.end; ++y) sum += image_(y, x);
    const double mean = sum / band.fit.Length();

    for (const Band range : SplitFitRows(x, band.fit, mean)) {
      TakeSamples(x, range, mean);
      if (std::ssize(samples_) <= kDegree) continue;
      fit_.FitFloat(std::span(positions_).first(samples_.size()), samples_, kDegree);
      for (const ZonePart& part : band.zone) {
        // A part belongs to the range in which it begins; its rows beyond that range stay.
        if (part.rows.begin < range.begin) continue;
        for (int y = part.rows.begin; y < std::min(part.rows.end, range.end); ++y) {
          CorrectPixel(y, x, y - range.begin, IsNearReference(y) ? 200 : part.tolerance);
        }
      }
    }
  }

 private:
  /// One polynomial cannot follow a step, so the rows are cut at the largest jump and where the
  /// column crosses its mean. Ranges that are not needed are empty.
  std::array<Band, 3> SplitFitRows(int x, Band rows, double mean) const {
    const auto distance = [&](int y) { return std::abs(image_(y, x) - mean); };
    const auto jump = [&](int y) { return std::abs(image_(y, x) - image_(y - 1, x)); };
    int nearest = rows.begin;
    int ties = 0;
    int steepest = rows.begin;
    for (int y = rows.begin; y < rows.end; ++y) {
      if (distance(y) < distance(nearest)) {
        nearest = y;
        ties = 0;
      }
      if (distance(y) == distance(nearest)) ++ties;
      if (jump(y) > jump(steepest)) steepest = y;
    }
    if (ties >= 3) return {rows};
    const auto [first, second] = std::minmax(nearest, steepest);
    if (second - first <= 10) return {{{rows.begin, first}, {first, rows.end}}};
    return {{{rows.begin, first}, {first, second}, {second, rows.end}}};
  }

  /// Gross outliers are defects, and enter the fit as the mean.
  void TakeSamples(int x, Band rows, double mean) {
    samples_.clear();
    for (int y = rows.begin; y < rows.end; ++y) {
      const bool outlier = std::abs(image_(y, x) - mean) >= 1.4 * mean;
      samples_.push_back(static_cast<float>(outlier ? mean : image_(y, x)));
      if (outlier && !defectMap_.Empty()) defectMap_(y, x) = kMarked;
    }
  }

  bool IsNearReference(int y) const {
    return referenceRow_ >= 1 && std::abs(y - referenceRow_) < 20;
  }

  void CorrectPixel(int y, int x, int sample, float tolerance) {
    float fitted = 0;
    for (int power = kDegree; power >= 0; --power) {
      fitted = fitted * positions_[sample] + static_cast<float>(fit_.Coefficients()[power]);
    }
    if (!std::isfinite(fitted)) return;
    if (std::abs(samples_[sample] - fitted) < tolerance) {
      image_(y, x) = ClampPixel(samples_[sample]);
    } else {
      // A little noise keeps the replaced pixels from standing out as too smooth.
      const double dither = static_cast<double>(dither_()) / 0x1p32;
      image_(y, x) = ClampPixel((1 + 0.008 * dither) * fitted);
    }
  }

  FrameView image_;
  MapView defectMap_;
  int referenceRow_;
  std::vector<float> positions_;
  std::vector<float> samples_;
  CPolyFit fit_;
  std::mt19937 dither_;
};

}  // namespace

AuxiliaryResult CMicrophony::Apply(FrameView image, MapView defectMap, int referenceRow) const {
  if (image.Empty() || image.GetSize() != size_) return AuxiliaryResult::Failed;
  if (!defectMap.Empty() && defectMap.GetSize() != size_) return AuxiliaryResult::Failed;

  const bool started = TryRunOnThreads(kWorkerCount, [&](int worker) {
    CColumnCorrector corrector(image, defectMap, referenceRow, worker);
    const Band columns = SplitEvenly(size_.width, kWorkerCount, worker);
    for (int band = 0; band < kBandCount; ++band) {
      const RowBand rows = MakeRowBand(size_.height, band);
      for (int x = columns.begin; x < columns.end; ++x) corrector.Correct(x, rows);
    }
  });
  return started ? AuxiliaryResult::Ok : AuxiliaryResult::Failed;
}

}  // namespace fpdcalib
