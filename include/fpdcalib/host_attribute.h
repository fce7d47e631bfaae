#pragma once

#include <cstddef>
#include <cstdint>

namespace fpdcalib {

/// The numbered settings that the library reads from its host and the progress values that it
/// writes there. They are asked for whenever they are needed; 0 is a sound answer for any that a
/// detector does not have, except ProductId.
enum class HostAttribute : uint32_t {
  /// Lines along each edge that the defect report leaves out.
  InfoDummyTop = 308,
  InfoDummyBottom = 309,
  InfoDummyLeft = 310,
  InfoDummyRight = 311,
  /// 1: every PrepareCorrection loads the defect template, and defective lines are always repaired.
  ForceDefect = 314,
  /// Non-zero: a light frame that waits for its dark partner is handed back early as well.
  EarlyPreview = 508,
  /// 1: the library may set ImageInfo::autoStop.
  AutoStopAllowed = 520,

  SensorWidth = 1003,
  SensorHeight = 1004,
  /// 16 means a full scale of 65535, any other value 16383.
  BitDepth = 1006,
  /// Lines along each edge of the unbinned frame that carry no image.
  DummyTop = 1009,
  DummyBottom = 1010,
  DummyLeft = 1011,
  DummyRight = 1012,
  /// Non-zero: the panel is read out in two halves, whose columns fail separately.
  SplitReadout = 1013,
  /// Columns of one read-out block.
  ReadoutBlockWidth = 1014,
  /// Rows of one gate band, and the row where the regular bands begin.
  GateBandHeight = 1016,
  GateBandOffset = 1017,

  /// Selects the row of the built-in product table and all behaviour that depends on the product.
  ProductId = 2001,
  IntegrationTime = 2013,
  /// Recorded in the template headers.
  TemplateTag = 2014,
  /// In milliseconds; part of the pre-offset template's name for dynamic products.
  FramePeriod = 2018,
  /// See namespace AcquisitionMode.
  AcquisitionMode = 2019,
  /// In milliseconds; the delay of requested frames.
  DelayTime = 2023,
  /// The amplifier's gain level.
  GainLevel = 2030,
  /// 1, with AcquisitionMode::Prepared: the second preparation acquisition.
  AcquisitionSubMode = 2032,
  /// The binning factor minus 1; 129 bins rows only, by 2.
  Binning = 2047,
  /// See namespace ModeWord.
  ModeWord = 2050,
  /// See namespace PanelKind.
  PanelKind = 2061,
  /// See namespace ExpLineSubMode.
  ExpLineSubMode = 2070,
  /// 1, with AcquisitionMode::Inner: one dark frame makes the pre-offset template.
  SingleDark = 2078,
  /// Read as a record: a 'G' at its byte 18 marks a GOS panel.
  PanelDescription = 2093,

  /// The width to which the dummy margins of previews are scaled, and the size of a preview.
  PreviewReferenceWidth = 5007,
  PreviewWidth = 5009,
  PreviewHeight = 5010,
  /// See namespace DebugWord.
  DebugWord = 5011,
  /// The CorrectOption bits of the frame being pushed.
  FrameOption = 5022,

  /// Written by the library. It reads some of them back, so the host must keep what it is given.
  PreOffsetFramesNeeded = 5028,
  PreOffsetFramesAcquired = 5029,
  GainFramesNeeded = 5030,
  GainFramesSelected = 5031,
  DefectFramesNeeded = 5032,
  DefectFramesSelected = 5033,
  LagPairsNeeded = 5034,
  LagPairsSelected = 5035,
  /// Written by the library: the value at which corrected frames are clipped.
  Attr_ClippingValue = 5066,
};

/// Values of HostAttribute::AcquisitionMode that the library tells apart.
namespace AcquisitionMode {
inline constexpr uint32_t Inner = 1;
inline constexpr uint32_t Prepared = 3;
inline constexpr uint32_t ExposureLine = 5;
}  // namespace AcquisitionMode

/// Values of HostAttribute::ExpLineSubMode.
namespace ExpLineSubMode {
/// The gain series also makes the lag template, and frames are corrected with it.
inline constexpr uint32_t Lag = 1;
/// The defect series takes its dark level from the exposure-line pre-offset template.
inline constexpr uint32_t Defect = 2;
/// Dynamic read-out: the rows that the exposure crossed are corrected in every gate band.
inline constexpr uint32_t DynamicInterleaved = 3;
inline constexpr uint32_t DynamicBands = 4;
}  // namespace ExpLineSubMode

/// Values and bits of HostAttribute::ModeWord.
namespace ModeWord {
/// In both, pushed ImageType::PreviewInformation frames are only logged.
inline constexpr uint32_t Preview = 1;
inline constexpr uint32_t PreExposurePreview = 2;
/// Bit: dynamic acquisition.
inline constexpr uint32_t Dynamic = 0x80;
/// Continuous acquisition: the plain push paths and the averaged pre-offset series.
inline constexpr uint32_t Continuous = 129;
}  // namespace ModeWord

/// Values of HostAttribute::PanelKind; they select child sections of "calib.ini".
namespace PanelKind {
inline constexpr uint32_t Gos = 0;
inline constexpr uint32_t SubProduct6 = 6;
/// HostAttribute::PanelDescription tells whether it is a GOS panel.
inline constexpr uint32_t Described = 10;
}  // namespace PanelKind

/// Bits of HostAttribute::DebugWord.
namespace DebugWord {
/// Allows step images and raw dumps; kept gain and defect frames are stored unscrambled.
inline constexpr uint32_t RawAccess = 0x1;
/// Adds detail log lines and test dumps.
inline constexpr uint32_t Details = 0x2000;
}  // namespace DebugWord

/// Carries one attribute to or from the host.
struct AttributeRecord {
  /// 0 when the library writes.
  uint32_t kind;
  uint32_t value;
  /// The host's own.
  uint8_t rest[520];
};

static_assert(sizeof(AttributeRecord) == 528);
static_assert(offsetof(AttributeRecord, value) == 4);

}  // namespace fpdcalib
