#pragma once

#include <cstdint>

namespace fpdcalib {

/// What an operation answers. The numbers are part of the binary interface.
enum class ResultCode : uint32_t {
  Ok = 0,
  /// GenerateDefectTemplate: the defect search failed, e.g. on a damaged stored frame. Inside the
  /// library also a product id that the product table lacks.
  Failed = 2,
  /// Not allowed in the present state or series; in a correction step, a needed template or dark
  /// frame is not loaded.
  WrongState = 5,
  /// PrepareCorrection has not selected the template names yet.
  TemplatesNotSelected = 6,
  NotSupported = 7,
  CannotOpenFile = 11,
  /// There is no "calib.ini". Never returned to the host: the defaults apply.
  ConfigMissing = 13,
  TemplateMissing = 14,
  /// The template file is unreadable, of another kind or of another size.
  TemplateUnusable = 15,
  /// The file holds less than its header announces. Loads report it as TemplateUnusable.
  FileDamaged = 16,
  /// A bad argument or size, or a product id that the library does not know.
  InvalidArgument = 20,
  /// Not enough free disk space, or a write failed.
  WriteFailed = 37,
  /// An allocation failed or a worker thread could not start.
  OutOfResources = 38,
  InternalError = 3001,
  /// A defect frame has more over-range pixels than `Cfg_MaxCountOfTooHigh`.
  TooManyHighPixels = 3002,
  /// The exposure line of a gain frame is out of range or too close to a stored one.
  FrameRejected = 3003,
  /// The series does not have all its frames yet.
  FramesMissing = 3005,
  /// Less than `Cfg_MinIdleTimeBeforeGenTempl` seconds have passed since the last image.
  TooSoon = 3006,
};

}  // namespace fpdcalib
