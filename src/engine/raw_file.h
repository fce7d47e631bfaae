#pragma once

#include <string>

#include "base/image.h"
#include "fpdcalib/result_code.h"
#include "platform/file.h"

namespace fpdcalib {

/// Writes the pixels of a contiguous frame and nothing else. InternalError, with any older file
/// left as it was, when that fails.
inline ResultCode SaveRawFile(ConstFrameView frame, const std::wstring& path) {
  if (frame.Empty()) return ResultCode::InvalidArgument;
  return WriteFileAtomically(path, frame.Bytes()) == WriteStatus::Ok ? ResultCode::Ok
                                                                     : ResultCode::InternalError;
}

}  // namespace fpdcalib
