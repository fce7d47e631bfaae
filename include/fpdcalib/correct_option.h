#pragma once

#include <cstdint>

namespace fpdcalib {

/// Bits of the word given to PrepareCorrection, and of the per-frame word
/// HostAttribute::FrameOption. Of several offset bits the first in the order TemplateOffset,
/// PairedOffset, DetectorPreOffset, DetectorPostOffset counts.
namespace CorrectOption {
/// Offset mode 1: frames arrive offset-corrected; clips at `Cfg_ClippingPreValue`.
inline constexpr uint32_t DetectorPreOffset = 0x1;
/// Offset mode 2: frames arrive offset-corrected; clips at `Cfg_ClippingPostValue`.
inline constexpr uint32_t DetectorPostOffset = 0x2;
/// Per frame only: OD_ML ends with its clamp to the saturation value that it detects.
inline constexpr uint32_t OdMlFinish = 0x4;
/// Offset mode 3: subtract the pre-offset template.
inline constexpr uint32_t TemplateOffset = 0x10000;
/// Offset mode 4: subtract the dark frame that follows each light frame.
inline constexpr uint32_t PairedOffset = 0x20000;
inline constexpr uint32_t Gain = 0x40000;
/// Loads the defect template. A frame is repaired when its own word has this bit too.
inline constexpr uint32_t Defect = 0x100000;
/// Loads the defect template and suppresses grid lines.
inline constexpr uint32_t DefectAndGrid = 0x1000000;
}  // namespace CorrectOption

/// Bits that the steps which ran add to ImageInfo::correctionFlags.
namespace CorrectionDoneFlags {
/// Offset from the pre-offset template or from a single dark frame.
inline constexpr uint32_t Offset = 0x10000;
inline constexpr uint32_t PairedOffset = 0x20000;
inline constexpr uint32_t Gain = 0x40000;
inline constexpr uint32_t Defect = 0x100000;
/// The dark-drift correction of the exposure-line mode.
inline constexpr uint32_t Tavik = 0x200000;
}  // namespace CorrectionDoneFlags

}  // namespace fpdcalib
