// Notches on the fine detail of the region only. Both filters work in place on a region of the size
// that they were made for, and need a pattern with a direction.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/image.h"
#include "restoration/grid/grid_pattern.h"
#include "restoration/grid/grid_settings.h"
#include "restoration/grid/lines.h"
#include "restoration/grid/real_transform.h"
#include "restoration/grid/wavelet_band.h"

namespace fpdcalib::grid {

/// Notches the detail of lines of one length.
class CDetailNotch {
 public:
  explicit CDetailNotch(int length) : transform_(length), gains_(length / 2 + 1), detail_(length) {}

  /// gainAt(x) is asked for x from 0.5 at the lowest bin down to 0 at the two highest. The length
  /// must be at least 4.
  template <class Gain>
  void SetGains(Gain gainAt);

  /// To be filled before each Apply.
  std::span<double> Detail() { return detail_; }

  /// Replaces the detail in `line` by its notched form.
  void Apply(std::span<uint16_t> line);

 private:
  CRealTransform<double> transform_;
  std::vector<double> gains_;
  std::vector<double> detail_;
};

/// Works on the sym5 band that is smooth along the rows and fine along the columns.
class CPaddedFilter {
 public:
  explicit CPaddedFilter(Size region);

  /// Damps each of the first two frequencies f at 0.5 - f. Leaves a pattern along the rows alone,
  /// and a region with a side below 10.
  void SuppressGridLinesPadded(FrameView region, const GridPattern& pattern);

 private:
  void IsolateBand(ConstFrameView region);

  CWaveletBand alongRows_;
  CWaveletBand alongColumns_;
  CDetailNotch notch_;
  CLineWalker walker_;
  Image<double> band_;  ///< Row j: the fine detail, top to bottom, of coefficient j of the rows.
};

enum class NotchShape { Gaussian, Rational };

/// Works on the sym20 detail band of each row or each column.
class CBothAxesFilter {
 public:
  explicit CBothAxesFilter(const GridSettings& settings);

  /// Damps the main frequency with a notch `MagicNum` thousandths wide. Leaves an odd last row and
  /// column alone, and lines below 40 pixels.
  void SuppressGridLinesBothAxes(FrameView region, const GridPattern& pattern, NotchShape shape);

 private:
  struct Axis {
    explicit Axis(int length);

    CWaveletBand band;
    CDetailNotch notch;
  };

  Size size_;
  double notchWidth_;
  Axis rows_;
  Axis columns_;
  CLineWalker walker_;
};

}  // namespace fpdcalib::grid
