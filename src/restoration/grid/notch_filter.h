#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/image.h"
#include "restoration/grid/grid_pattern.h"
#include "restoration/grid/grid_settings.h"
#include "restoration/grid/lines.h"
#include "restoration/grid/real_transform.h"
#include "restoration/grid/ringing_reference.h"

namespace fpdcalib::grid {

/// Gaussian notches on the pixel lines. Both filters work in place on the region of the settings,
/// and need a pattern with a direction.
class CNotchFilter {
 public:
  /// `settings` must outlive the filter.
  explicit CNotchFilter(const GridSettings& settings);

  /// Up to two notches on the bare lines, which ring at their ends.
  void SuppressGridLines(FrameView region, const GridPattern& pattern);

  /// Up to six notches, with the border of `BorderMethod` and the reference of `RingingMethod`.
  void SuppressGridLinesWithBorder(FrameView region, const GridPattern& pattern);

 private:
  /// False when there is no notch to apply.
  bool BuildNotchFilter(std::span<const float> frequencies);
  bool HasSpike(ConstFrameView region, Direction direction);
  std::span<const uint16_t> WithBorder(std::span<const uint16_t> line);

  // These filter `source`, which may be `line` itself, and store its middle in `line`.
  void FilterPixels(std::span<const uint16_t> source, std::span<uint16_t> line);
  void FilterRatios(std::span<const uint16_t> source, std::span<uint16_t> line);

  /// Filters sample(0) to sample(count - 1); the middle ones go to `line` as restore(k, filtered).
  template <class Sample, class Restore>
  void FilterLine(size_t count, Sample sample, Restore restore, std::span<uint16_t> line);

  const GridModuleParams& params_;
  int border_;
  CLineWalker walker_;
  CRealTransform<float> transform_;
  std::vector<float> notchFilter_;  ///< The gain of every bin but the highest.
  std::vector<uint16_t> bordered_;
  std::optional<CRingingReference> reference_;
};

}  // namespace fpdcalib::grid
