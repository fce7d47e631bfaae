// Inside an operation a failure is thrown; the operation's guard turns it into its result code.
#pragma once

#include <new>

#include "fpdcalib/result_code.h"

namespace fpdcalib {

struct Failure {
  ResultCode code;
};

inline void Require(bool condition, ResultCode otherwise) {
  if (!condition) throw Failure{otherwise};
}

inline void Check(ResultCode result) { Require(result == ResultCode::Ok, result); }

/// Runs `work` and answers the code of its Failure, `outOfMemory` for a failed allocation, and
/// InternalError for any other exception.
template <class Work>
ResultCode Attempt(Work&& work, ResultCode outOfMemory = ResultCode::InternalError) noexcept {
  try {
    work();
    return ResultCode::Ok;
  } catch (const Failure& failure) {
    return failure.code;
  } catch (const std::bad_alloc&) {
    return outOfMemory;
  } catch (...) {
    return ResultCode::InternalError;
  }
}

/// Attempt, for steps that answer InternalError whatever went wrong.
template <class Work>
ResultCode AttemptOrInternalError(Work&& work) noexcept {
  return Attempt(work) == ResultCode::Ok ? ResultCode::Ok : ResultCode::InternalError;
}

}  // namespace fpdcalib
