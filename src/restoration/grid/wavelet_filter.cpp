// A single-level wavelet transform splits the fine detail off the image. Only that is notched, in
// double precision, and what the notch changed is added to the pixels. The detail has no mean and
// is mirrored at the line ends, so the brightness stays and the ends hardly ring.
#include "restoration/grid/wavelet_filter.h"

#include <algorithm>
#include <cmath>

#include "restoration/grid/symlets.h"

namespace fpdcalib::grid {
namespace {

constexpr double kPaddedNotchWidth = 0.1;

/// Keeps the rows of the sym5 band out of each other's cache sets.
constexpr int kStrideSkew = 8;

/// `gain` after a rational notch: zero at distance 0, a third at distance `width`.
double WithRationalNotch(double gain, double distance, double width) {
  return distance == 0 ? 0 : gain / (2 * width * width / (distance * distance) + 1);
}

double GaussianNotch(double distance, double width) {
  return 1 - std::exp(-(distance / width) * (distance / width));
}

}  // namespace

template <class Gain>
void CDetailNotch::SetGains(Gain gainAt) {
  const int steps = static_cast<int>(gains_.size()) - 2;
  const double spacing = 0.5 / steps;
  for (int k = 0; k <= steps; ++k) gains_[steps - k] = gainAt(k * spacing);
  gains_.back() = gains_[steps];
}

void CDetailNotch::Apply(std::span<uint16_t> line) {
  const std::span<double> notched = transform_.Samples();
  std::ranges::copy(detail_, notched.begin());
  transform_.Filter(gains_);
  const auto scale = static_cast<double>(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    line[i] = RoundToPixel(line[i] + notched[i] / scale - detail_[i]);
  }
}

CPaddedFilter::CPaddedFilter(Size region)
    : alongRows_(kSym5LowPass, region.width),
      alongColumns_(kSym5HighPass, region.height),
      notch_(region.height),
      walker_(region.height),
      band_({region.height + kStrideSkew, alongRows_.CoefficientCount()}) {}

void CPaddedFilter::SuppressGridLinesPadded(FrameView region, const GridPattern& pattern) {
  if (pattern.direction != Direction::Columns) return;
  if (std::min(region.Width(), region.Height()) < std::ssize(kSym5LowPass)) return;
  notch_.SetGains([&](double x) {
    double gain = 1;
    for (const float frequency : std::span(pattern.notchFrequencies).first(2)) {
      if (frequency > 0) gain = WithRationalNotch(gain, x - frequency, kPaddedNotchWidth);
    }
    return gain;
  });
  IsolateBand(region);
  int x = 0;
  walker_.ForEachLine(region, Direction::Columns, [&](std::span<uint16_t> column) {
    alongRows_.SynthesiseAcross(band_, x++, notch_.Detail());
    notch_.Apply(column);
  });
}

void CPaddedFilter::IsolateBand(ConstFrameView region) {
  for (int y = 0; y < region.Height(); ++y) {
    const std::span<const double> smooth = alongRows_.Analyse(region.Row(y));
    for (int j = 0; j < band_.Height(); ++j) band_(j, y) = smooth[j];
  }
  for (int j = 0; j < band_.Height(); ++j) {
    const std::span<double> column = band_.Row(j).first(region.Height());
    alongColumns_.Synthesise(alongColumns_.Analyse<double>(column), column);
  }
}

CBothAxesFilter::Axis::Axis(int length) : band(kSym20HighPass, length), notch(length) {}

CBothAxesFilter::CBothAxesFilter(const GridSettings& settings)
    : size_{settings.region.Width() / 2 * 2, settings.region.Height() / 2 * 2},
      notchWidth_(settings.params.MagicNum * 0.001),
      rows_(std::max(size_.width, 1)),
      columns_(std::max(size_.height, 1)),
      walker_(size_.height) {}

void CBothAxesFilter::SuppressGridLinesBothAxes(FrameView region, const GridPattern& pattern,
                                                NotchShape shape) {
  Axis& axis = pattern.direction == Direction::Rows ? rows_ : columns_;
  if (notchWidth_ == 0 || axis.notch.Detail().size() < kSym20HighPass.size()) return;
  axis.notch.SetGains([&](double x) {
    const double distance = x + pattern.notchFrequencies[0] - 0.5;
    return shape == NotchShape::Rational ? WithRationalNotch(1, distance, notchWidth_)
                                         : GaussianNotch(distance, notchWidth_);
  });
  const FrameView lines = region.Sub(Rect::Of(size_));
  walker_.ForEachLine(lines, pattern.direction, [&](std::span<uint16_t> line) {
    axis.band.Synthesise(axis.band.Analyse<uint16_t>(line), axis.notch.Detail());
    axis.notch.Apply(line);
  });
}

}  // namespace fpdcalib::grid
