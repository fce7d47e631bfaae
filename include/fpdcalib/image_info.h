#pragma once

#include <cstddef>
#include <cstdint>

namespace fpdcalib {

/// What a frame is. Values not listed here are allowed, and are corrected or dropped as the push
/// path of the product sees fit.
enum class ImageType : uint32_t {
  /// A reduced-size preview of the exposure-line mode.
  Preview = 17,
  /// Handed back uncorrected.
  Raw = 205,
  /// On output: an early, provisional result. The grid and OD_ML filters skip it.
  PreviewInformation = 0xAB11,
  GhostDark = 0xAB1F,
  Dark = 0xAB21,
  Light = 0xAB22,
  /// The frame read out after a light frame; as a rule its dark partner.
  ExposureLine = 0xAB23,
  PreExposure = 0xAB33,
};

/// ImageInfo::exposureLine of a frame that has none.
inline constexpr uint16_t kNoExposureLine = 65535;

/// Values of ImageInfo::exposureStatus that the library tells apart.
namespace ExposureStatus {
/// The exposure line recurs in every gate band and, as a rule, counts half-rows.
inline constexpr uint8_t HalfRows = 2;
/// One half-row of every gate band is slightly dark.
inline constexpr uint8_t SingleRow = 3;
/// The exposure line recurs in every gate band, as a whole row.
inline constexpr uint8_t WholeRows = 4;
/// A preview without an exposure line.
inline constexpr uint8_t None = 255;
}  // namespace ExposureStatus

#pragma pack(push, 1)

/// Travels with every frame. The library never writes the host's record: it hands back a copy with
/// the fields marked "out" filled in. The reserved bytes are the host's and come back unchanged.
struct ImageInfo {
  uint32_t reserved0;
  /// In and out.
  ImageType type;
  /// Sent along with the request for the frame's dark partner.
  uint32_t frameNumber;
  /// The row that was being read out when the exposure began.
  uint16_t exposureLine;
  uint16_t reserved14;
  /// The system's tick count at acquisition, in milliseconds.
  uint32_t timeTick;
  /// Out, with `Cfg_EnableCalcAvgValueOfImage`: mean of all pixels.
  uint16_t frameMean;
  /// Out: mean of the default key area.
  uint16_t keyAreaMean;
  /// Out: the low 16 bits of the frame's option word, and the CorrectionDoneFlags.
  uint32_t correctionFlags;
  /// Exposure-line mode: see namespace ExposureStatus.
  uint8_t exposureStatus;
  uint8_t reserved29[2];
  /// Out: set to 1 when the library asks the host to stop the sequence.
  uint8_t autoStop;
  /// Position in a dynamic sequence.
  int32_t frameIndex;
  uint32_t reserved36;
  /// ImageType::GhostDark: the time at which the ghost's decay is evaluated.
  uint32_t ghostTime;
  /// Exposure-line mode: non-zero when `tavikCoefficient` is valid.
  uint8_t hasTavikCoefficient;
  uint8_t reserved45[2];
  double tavikCoefficient;
  uint8_t reserved55[73];
};

#pragma pack(pop)

static_assert(sizeof(ImageInfo) == 128);
static_assert(offsetof(ImageInfo, type) == 4);
static_assert(offsetof(ImageInfo, frameNumber) == 8);
static_assert(offsetof(ImageInfo, exposureLine) == 12);
static_assert(offsetof(ImageInfo, timeTick) == 16);
static_assert(offsetof(ImageInfo, frameMean) == 20);
static_assert(offsetof(ImageInfo, keyAreaMean) == 22);
static_assert(offsetof(ImageInfo, correctionFlags) == 24);
static_assert(offsetof(ImageInfo, exposureStatus) == 28);
static_assert(offsetof(ImageInfo, autoStop) == 31);
static_assert(offsetof(ImageInfo, frameIndex) == 32);
static_assert(offsetof(ImageInfo, ghostTime) == 40);
static_assert(offsetof(ImageInfo, hasTavikCoefficient) == 44);
static_assert(offsetof(ImageInfo, tavikCoefficient) == 47);

}  // namespace fpdcalib
