#pragma once

#include "base/image.h"
#include "restoration/grid/grid_pattern.h"

namespace fpdcalib::grid {

/// One way to take a pattern out of the region. A filter gets all its memory when it is made.
class IGridFilter {
 public:
  virtual ~IGridFilter() = default;

  /// Works in place. `region` has the size that the filter was made for; `pattern` has a direction.
  virtual void SuppressGridLines(FrameView region, const GridPattern& pattern) = 0;
};

}  // namespace fpdcalib::grid
