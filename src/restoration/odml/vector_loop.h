#pragma once

#include <cstddef>

#include "platform/processor.h"

namespace fpdcalib::odml {

template <class Body>
FPDCALIB_AVX2 void LoopWithAvx2(size_t count, Body body) {
  for (size_t i = 0; i < count; ++i) body(i);
}

/// Runs body(0) to body(`count` - 1) in a loop that is compiled twice, once for AVX2. The
/// arithmetic is the same in both. To be vectorised, `body` must capture by value.
template <class Body>
void VectorLoop(size_t count, Body body) {
  if (HasAvx2()) return LoopWithAvx2(count, body);
  for (size_t i = 0; i < count; ++i) body(i);
}

}  // namespace fpdcalib::odml
