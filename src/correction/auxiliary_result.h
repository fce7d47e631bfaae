#pragma once

namespace fpdcalib {

/// What CMicrophony, CPreOffsetFacCaculator and CGainArithBaseT answer. Never shown to the host.
enum class AuxiliaryResult {
  Ok = 0,
  /// Bad input, or a failure for which the operation has no code of its own.
  Failed = -1,
  /// Another call or a worker is still at work.
  Busy = -2,
  OutOfMemory = -3,
  ThreadStartFailed = -4,
};

}  // namespace fpdcalib
