// The per-pixel arithmetic of the offset, gain, clipping and Tavik corrections.
//
// A kernel covers the pixels of its destination; every other array holds at least as many. The
// destination may be the source itself but overlaps nothing else. Results are limited to 0 and full
// scale, and are the same with and without vector code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/saturate.h"

namespace fpdcalib {

using PixelSpan = std::span<uint16_t>;
using ConstPixelSpan = std::span<const uint16_t>;

/// The range of corrected pixels.
struct Levels {
  /// A depth other than 16 and 15 counts as 14. Only the low 16 bits of `baseLevel` are used.
  constexpr explicit Levels(int bitDepth, int baseLevel = 0)
      : max(FullScale(bitDepth == 16 || bitDepth == 15 ? bitDepth : 14)),
        base(std::min(static_cast<uint16_t>(baseLevel), max)) {}

  constexpr bool Is16Bit() const { return max == UINT16_MAX; }

  uint16_t max;   ///< Full scale.
  uint16_t base;  ///< What a pixel without dose reads after the offset correction.
};

/// The dose points of a gain template: a pixel that reads Plane(p)[i] becomes targets[p].
struct GainPoints {
  ConstPixelSpan targets;
  ConstPixelSpan planes;
  size_t stride = 0;  ///< Distance between two planes, in pixels.

  size_t Count() const { return targets.size(); }
  ConstPixelSpan Plane(size_t point) const { return planes.subspan(point * stride); }
  /// The same points for the pixels from `first` on.
  GainPoints From(size_t first) const { return {targets, planes.subspan(first), stride}; }
};

/// How a pixel finds the two dose points between which it is interpolated.
enum class SegmentSearch {
  /// By its own gain values. The last segment also serves everything above it.
  ByGainValue,
  /// By the targets. Above the last one, the line from the base through the last point serves.
  ByTarget,
};

/// The search that `Cfg_MethodOfMultiGain` selects.
constexpr SegmentSearch ToSegmentSearch(int method) {
  return static_cast<uint8_t>(method) == 1 ? SegmentSearch::ByTarget : SegmentSearch::ByGainValue;
}

/// dst = src - extra - offset + base. `extra` is read as signed, and may be empty.
void SubtractOffsetU16(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                       ConstPixelSpan extra, Levels levels);

/// dst = (src - base) * (target - base) / (gain - base) + base; base where gain equals base.
void ApplyGainU16(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan gain, uint16_t target,
                  Levels levels);

/// ApplyGainU16 with src - offset in the place of src - base. Unlike in two passes, nothing is
/// limited in between.
void ApplyOffsetGainU16(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                        ConstPixelSpan gain, uint16_t target, Levels levels);

/// Maps each pixel along the polyline from (base, base) through its dose points. One point gives
/// ApplyGainU16; with none the image stays as it is.
void ApplyMultiPointGainU16(PixelSpan image, const GainPoints& points, SegmentSearch search,
                            Levels levels);

/// dst = min(src, clip, full scale).
void ClipPixelsU16(PixelSpan dst, ConstPixelSpan src, int bitDepth, uint16_t clip);

/// dst = (mean - dark) * coefficient + src, truncated and limited to 0..`max`.
void ApplyTavikKernel(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan dark, double coefficient,
                      uint16_t mean, uint16_t max);

}  // namespace fpdcalib
