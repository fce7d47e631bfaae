// A single-level wavelet transform splits the fine detail off the image. Only that is notched, in
// double precision, and what the notch changed is added to the pixels. The detail has no mean and
// is mirrored at the line ends, so the brightness stays and the ends hardly ring.
#include "restoration/grid/wavelet_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "restoration/grid/lines.h"
#include "restoration/grid/real_transform.h"
#include "restoration/grid/symlets.h"
#include "restoration/grid/wavelet_band.h"

namespace fpdcalib::grid {
namespace {

/// `gain` after a rational notch: zero at distance 0, a third at distance `width`.
double WithRationalNotch(double gain, double distance, double width) {
  return distance == 0 ? 0 : gain / (2 * width * width / (distance * distance) + 1);
}

double GaussianNotch(double distance, double width) {
  return 1 - std::exp(-(distance / width) * (distance / width));
}

/// Notches the detail of lines of one length.
class CDetailNotch {
 public:
  explicit CDetailNotch(int length) : transform_(length), gains_(length / 2 + 1), detail_(length) {}

  /// gainAt(x) is asked for x from 0.5 at the lowest bin down to 0 at the two highest. The length
  /// must be at least 4.
  template <class Gain>
  void SetGains(Gain gainAt) {
    const int steps = static_cast<int>(gains_.size()) - 2;
    const double spacing = 0.5 / steps;
    for (int k = 0; k <= steps; ++k) gains_[steps - k] = gainAt(k * spacing);
    gains_.back() = gains_[steps];
  }

  /// To be filled before each Apply.
  std::span<double> Detail() { return detail_; }

  /// Replaces the detail in `line` by its notched form.
  void Apply(std::span<uint16_t> line) {
    const std::span<double> notched = transform_.Samples();
    std::ranges::copy(detail_, notched.begin());
    transform_.Filter(gains_);
    const auto scale = static_cast<double>(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
      line[i] = RoundToPixel(line[i] + notched[i] / scale - detail_[i]);
    }
  }

 private:
  CRealTransform<double> transform_;
  std::vector<double> gains_;
  std::vector<double> detail_;
};

class CPaddedFilter final : public IGridFilter {
 public:
  explicit CPaddedFilter(Size region)
      : alongRows_(kSym5LowPass, region.width),
        alongColumns_(kSym5HighPass, region.height),
        notch_(region.height),
        walker_(region.height),
        band_({region.height + kStrideSkew, alongRows_.CoefficientCount()}) {}

  void SuppressGridLines(FrameView region, const GridPattern& pattern) override {
    if (pattern.direction != Direction::Columns) return;
    if (std::min(region.Width(), region.Height()) < std::ssize(kSym5LowPass)) return;
    notch_.SetGains([&](double x) {
      double gain = 1;
      for (const float frequency : std::span(pattern.notchFrequencies).first(2)) {
        if (frequency > 0) gain = WithRationalNotch(gain, x - frequency, kNotchWidth);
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

 private:
  static constexpr double kNotchWidth = 0.1;
  /// Keeps the rows of the band out of each other's cache sets.
  static constexpr int kStrideSkew = 8;

  void IsolateBand(ConstFrameView region) {
    for (int y = 0; y < region.Height(); ++y) {
      const std::span<const double> smooth = alongRows_.Analyse(region.Row(y));
      for (int j = 0; j < band_.Height(); ++j) band_(j, y) = smooth[j];
    }
    for (int j = 0; j < band_.Height(); ++j) {
      const std::span<double> column = band_.Row(j).first(region.Height());
      alongColumns_.Synthesise(alongColumns_.Analyse<double>(column), column);
    }
  }

  CWaveletBand alongRows_;
  CWaveletBand alongColumns_;
  CDetailNotch notch_;
  CLineWalker walker_;
  Image<double> band_;  ///< Row j: the fine detail, top to bottom, of coefficient j of the rows.
};

class CBothAxesFilter final : public IGridFilter {
 public:
  explicit CBothAxesFilter(const GridSettings& settings)
      : size_{settings.region.Width() / 2 * 2, settings.region.Height() / 2 * 2},
        rational_(settings.filter == Filter::RationalWavelet),
        notchWidth_(settings.params.MagicNum * 0.001),
        rows_(std::max(size_.width, 1)),
        columns_(std::max(size_.height, 1)),
        walker_(size_.height) {}

  void SuppressGridLines(FrameView region, const GridPattern& pattern) override {
    Axis& axis = pattern.direction == Direction::Rows ? rows_ : columns_;
    if (notchWidth_ == 0 || axis.notch.Detail().size() < kSym20HighPass.size()) return;
    axis.notch.SetGains([&](double x) {
      const double distance = x + pattern.notchFrequencies[0] - 0.5;
      return rational_ ? WithRationalNotch(1, distance, notchWidth_)
                       : GaussianNotch(distance, notchWidth_);
    });
    const FrameView lines = region.Sub(Rect::Of(size_));
    walker_.ForEachLine(lines, pattern.direction, [&](std::span<uint16_t> line) {
      axis.band.Synthesise(axis.band.Analyse<uint16_t>(line), axis.notch.Detail());
      axis.notch.Apply(line);
    });
  }

 private:
  struct Axis {
    explicit Axis(int length) : band(kSym20HighPass, length), notch(length) {}

    CWaveletBand band;
    CDetailNotch notch;
  };

  Size size_;
  bool rational_;
  double notchWidth_;
  Axis rows_;
  Axis columns_;
  CLineWalker walker_;
};

}  // namespace

std::unique_ptr<IGridFilter> MakePaddedFilter(const GridSettings& settings) {
  return std::make_unique<CPaddedFilter>(settings.RegionSize());
}

std::unique_ptr<IGridFilter> MakeBothAxesFilter(const GridSettings& settings) {
  return std::make_unique<CBothAxesFilter>(settings);
}

}  // namespace fpdcalib::grid
