#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "config/grid_module_params.h"
#include "restoration/grid/lines.h"

namespace fpdcalib::grid {

/// A notch filter rings around a bright spike. A line divided by a reference that is smooth, but
/// follows the line closely through each spike, has no spike left to ring.
class CRingingReference {
 public:
  /// `params` must outlive the object and have a `MagicNum` of at least 1.
  CRingingReference(const GridModuleParams& params, int longestLine);

  /// Computes the reference of `line`. True when it had to follow a spike.
  bool Compute(std::span<const uint16_t> line);

  /// The reference of the last line.
  std::span<const float> Values() const { return reference_; }

 private:
  void Smooth(std::span<const uint16_t> line);

  const GridModuleParams& params_;
  EdgeRule edgeRule_;
  std::vector<uint16_t> extended_;
  std::vector<float> reference_;
};

}  // namespace fpdcalib::grid
