#pragma once

#include <cstddef>
#include <cstdint>

#include "fpdcalib/host.h"
#include "fpdcalib/image_info.h"
#include "fpdcalib/result_code.h"

namespace fpdcalib {

/// Characters, terminator included, that a buffer for a path must hold.
inline constexpr size_t kPathCapacity = 512;

/// One detector's calibration: corrects its frames and makes its templates.
///
/// An object is *not initialised*, *ready*, *in a series* (after a Prepare...Template) or, after a
/// pre-offset or grid generation, *generated*. An operation that the state does not allow answers
/// ResultCode::WrongState; a null pointer where data is needed, ResultCode::InvalidArgument.
/// Failures are explained in "calibration.log". No exception leaves an operation.
///
/// Call one object from one thread at a time. Frames are row-major 16-bit pixels of the object's
/// size. The order of the operations is part of the binary interface.
class ICalibration {
 public:
  /// Makes the object ready. `host` must outlive it. The full size must equal the frame size, with
  /// no side above 32767. `workDir` is an existing folder with the configuration, the log and,
  /// under "Correct", the templates. `subset` is as for SwitchSubset, `logLevel` as for
  /// SetLogLevel. Not allowed during a series.
  virtual ResultCode Initialize(ICalibrationHost* host, int32_t width, int32_t height,
                                int32_t fullWidth, int32_t fullHeight, const wchar_t* workDir,
                                const wchar_t* subset, uint32_t logLevel) = 0;

  /// Logs from `level` up: 0 debug, 1 info, 2 warn, 3 alarm, 4 nothing.
  virtual ResultCode SetLogLevel(uint32_t level) = 0;

  /// Changes the frame size, which must equal the full size, reads the product and the
  /// configuration again and unloads the templates. A failure after the sizes were compared leaves
  /// the object not initialised until a SetSize succeeds. Not allowed during a series.
  virtual ResultCode SetSize(int32_t fullWidth, int32_t fullHeight, int32_t x, int32_t y,
                             int32_t width, int32_t height) = 0;

  /// Turns to the templates in "Correct/<subset>" ("Default" for null or an empty name), creating
  /// that folder, and unloads the present ones. When the folder cannot be made the object is left
  /// not initialised. Not allowed during a series.
  virtual ResultCode SwitchSubset(const wchar_t* subset) = 0;

  /// Drops any series, selects the template names for the host's present attributes, loads the
  /// templates that the CorrectOption bits ask for and unloads the others. A template that is
  /// loaded already is not read again; option 0 unloads all of them. Must have succeeded once
  /// before a template can be generated.
  virtual ResultCode PrepareCorrection(uint32_t correctOption) = 0;

  /// Corrects a copy of the frame and hands it to ICalibrationHost::ReceiveImage before returning.
  /// A frame that waits for its partner or feeds a pre-offset series is kept without an answer.
  /// Neither `image` nor `info` is written.
  virtual void PushImage(uint16_t* image, uint32_t bytes, ImageInfo* info) = 0;

  /// Drops any series and starts one of dark frames. Most products then ask for each frame through
  /// ICalibrationHost::RequestFrame.
  virtual ResultCode PreparePreOffsetTemplate() = 0;

  /// Writes the pre-offset template; ResultCode::FramesMissing keeps the series open.
  virtual ResultCode GeneratePreOffsetTemplate() = 0;

  /// Writes the template's path into `out`, whether or not the file exists.
  virtual ResultCode RetrievePreOffsetTemplatePath(wchar_t* out) = 0;

  /// Drops any series and starts one of flat fields, which come back offset-corrected only.
  virtual ResultCode PrepareGainTemplate() = 0;

  /// Keeps the last pushed frame as number `frame` of a dose point, both counted from 0.
  /// SelectGainFrame(-1, 0) instead answers minus the number of dose points.
  virtual ResultCode SelectGainFrame(int32_t dosePoint, int32_t frame) = 0;

  /// Unselects the frames of a dose point of a gain series, or of a defect series of paired frames.
  virtual ResultCode ClearDosePoint(int32_t dosePoint) = 0;

  /// Writes the gain template, and in the lag sub-mode the lag template. The series stays open.
  virtual ResultCode GenerateGainTemplate() = 0;

  /// Writes the template's path into `out`, whether or not the file exists.
  virtual ResultCode RetrieveGainTemplatePath(wchar_t* out) = 0;

  /// Drops any series and starts one of flat fields at rising doses.
  virtual ResultCode PrepareDefectTemplate() = 0;

  /// Selects the frame that an earlier series stored under `index`. Unless null, `outImage` (of
  /// `outBytes` bytes) receives it offset-corrected; `outInfo` receives its means.
  virtual ResultCode LoadTemporaryDefectData(int32_t index, uint16_t* outImage, int32_t outBytes,
                                             ImageInfo* outInfo) = 0;

  /// Stores the last pushed frame with its dark frame on disk under `index`, counted from 0.
  virtual ResultCode SelectDefectFrame(int32_t index) = 0;

  /// Finds the defects in the stored frames and writes the template and its report; the template
  /// that it replaces is kept as a ".bak" file. The series stays open.
  virtual ResultCode GenerateDefectTemplate() = 0;

  /// Writes the template's path into `out`, whether or not the file exists.
  virtual ResultCode RetrieveDefectTemplatePath(wchar_t* out) = 0;

  /// Writes the path of the folder of stored defect frames into `out`.
  virtual ResultCode RetrieveDefectTemporaryFilePath(wchar_t* out) = 0;

  /// Adds the factory's and the user's defect maps to a copy of the template at `path`, and counts
  /// the defects. When it writes a merged file, `path` (of kPathCapacity) receives its name.
  virtual ResultCode MergeDefectTemplates(wchar_t* path, uint32_t* outDefectCount) = 0;

  /// These three answer ResultCode::NotSupported: the gain series makes the lag template.
  virtual ResultCode PrepareLagTemplate() = 0;
  virtual ResultCode SelectLagFrame() = 0;
  virtual ResultCode GenerateLagTemplate() = 0;

  /// Writes the template's path into `out`, whether or not the file exists.
  virtual ResultCode RetrieveLagTemplatePath(wchar_t* out) = 0;

  /// Drops any series and starts one in which frames skip the grid, OD_ML and clipping steps.
  virtual ResultCode PrepareGridTemplate() = 0;

  /// Writes the last pushed frame as the grid template.
  virtual ResultCode GenerateGridTemplate() = 0;

  /// Writes the template's path into `out`, whether or not the file exists.
  virtual ResultCode RetrieveGridTemplatePath(wchar_t* out) = 0;

  /// Makes a *generated* object ready again; does nothing in any other state.
  virtual void EndGeneration() = 0;

  /// Does nothing.
  virtual void DoNothing() = 0;

  /// Repairs the defects of `image` in place, and the row `expLine` unless that is negative. Loads
  /// the defect template for this call when none is loaded.
  virtual ResultCode ApplyDefectCalibration(uint16_t* image, int32_t expLine) = 0;

  /// Answers ResultCode::NotSupported.
  virtual ResultCode UnsupportedOperation() = 0;

  /// Drops any series and any frame that waits for its partner. Loaded templates stay.
  virtual void Abort() = 0;

  /// Hosts call DestroyFpdCalibrationObj instead.
  virtual ~ICalibration() = default;
};

}  // namespace fpdcalib
