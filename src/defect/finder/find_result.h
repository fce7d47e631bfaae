#pragma once

namespace fpdcalib {

enum class FindResult {
  Ok = 0,
  /// A raw reference file is missing, unreadable or of a wrong size, or a test could not run.
  Failed = 1,
  BadInput = 2,
  OutOfMemory = 3,
  /// A stored pair is missing, damaged or of another size.
  UnusablePair = -179,
};

}  // namespace fpdcalib
