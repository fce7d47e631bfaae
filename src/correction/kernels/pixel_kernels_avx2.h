// Vector forms of the pixel kernels, for pixel_kernels.cpp alone. Each one does as many whole
// vectors as its destination holds and returns the number of pixels that it has done.
#pragma once

#include "correction/kernels/pixel_kernels.h"
#include "platform/processor.h"

namespace fpdcalib::avx2 {

FPDCALIB_AVX2 size_t SubtractOffset(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                                    ConstPixelSpan extra, Levels levels);

/// With an empty `offset`, the base is subtracted in its place.
FPDCALIB_AVX2 size_t ApplyGain(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                               ConstPixelSpan gain, uint16_t target, Levels levels);

FPDCALIB_AVX2 size_t ApplyMultiPointGain(PixelSpan image, const GainPoints& points,
                                         SegmentSearch search, Levels levels);

FPDCALIB_AVX2 size_t ClipPixels(PixelSpan dst, ConstPixelSpan src, uint16_t ceiling);

}  // namespace fpdcalib::avx2
