#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/image.h"
#include "restoration/grid/grid_pattern.h"
#include "restoration/grid/grid_settings.h"
#include "restoration/grid/lines.h"
#include "restoration/grid/real_transform.h"

namespace fpdcalib::grid {

/// Finds the direction and the frequencies of the grid in a series of frames.
class CGridDetector {
 public:
  /// `settings` must outlive the detector.
  explicit CGridDetector(const GridSettings& settings);

  /// The direction is that of `frame`. The frequencies are those of the first frame that showed a
  /// pattern or, with `Independent` set, of this one.
  GridPattern Detect(ConstFrameView frame);

 private:
  /// The analysis of the rows or of the columns of the detection area.
  struct Axis {
    Axis(Direction lines, int lineLength, const GridSettings& settings);

    Direction direction;
    int firstSample = 0;          ///< The window covers a line from here on.
    std::vector<float> window;    ///< Hann.
    std::vector<float> spectrum;  ///< Mean magnitude over the lines.
  };

  GridPattern Search(ConstFrameView frame);
  void MeasureSpectrum(ConstFrameView area, Axis& axis);
  void AddMagnitudes(std::span<const uint16_t> line, Axis& axis);

  const GridSettings& settings_;
  CLineWalker walker_;
  CRealTransform<float> transform_;
  Axis rows_;
  Axis columns_;
  std::optional<NotchFrequencies> detected_;
};

}  // namespace fpdcalib::grid
