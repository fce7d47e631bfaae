// The light and dark frames of a defect series on the disk. They are numbered from 1 across all
// doses.
#pragma once

#include <string>
#include <vector>

#include "base/image.h"
#include "config/templates/data_block.h"
#include "defect/find_config.h"
#include "defect/finder/find_result.h"

namespace fpdcalib {

struct ReferenceSource {
  std::wstring dir;  ///< Ends in a separator.
  Size size;
  /// A raw file holds the whole frame or only the area inside these; the rest is then 0.
  Margins margins = {};
  /// "dftlight/<n>.raw" and "dftdark/<n>.raw" instead of "dftframes/<n>.dff".
  bool fromRawFiles = false;
};

/// A light frame and its dark frame. Loading into a used pair spares allocating them again.
struct FramePair {
  std::vector<CDataBlock> blocks;  ///< Each of the first two starts with a frame of `size`.
  Size size;

  FrameView Light() { return blocks[0].Plane<uint16_t>(size); }
  FrameView Dark() { return blocks[1].Plane<uint16_t>(size); }

  /// Cuts `lines` out of both frames.
  void Reduce(const DroppedLines& lines);
};

/// Failed for a raw file, UnusablePair for a stored pair that does not hold two frames of the
/// source's size; `pair` is then of no use.
FindResult LoadDefectFrames(const ReferenceSource& source, int frameNumber, FramePair& pair);

/// `dir` + `folder` + separator + "<frameNumber>.raw".
std::wstring RawFramePath(const std::wstring& dir, const wchar_t* folder, int frameNumber);

/// Writes the pixels of a contiguous frame without a header. False for an empty one too.
bool WriteU16RawFile(ConstFrameView frame, const std::wstring& path);

}  // namespace fpdcalib
