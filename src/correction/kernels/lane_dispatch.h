// The pixel kernels, spread over the thread pool of a client. Every function returns when all
// pixels are done, and does each pixel exactly once even when threads or memory run out.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "config/calib_values.h"
#include "correction/kernels/pixel_kernels.h"

namespace fpdcalib {

/// How many chunks a frame is cut into, and whose pool runs them.
struct Lanes {
  LaneSetting setting;
  int poolClientId = 0;
};

inline constexpr int kMaxLanes = 256;

/// The number of chunks for a frame of `pixels`, from 1 to kMaxLanes. A setting that adds up to 0
/// chooses by the size of the frame.
int CountLanes(LaneSetting setting, size_t pixels);

/// The pixels of one lane.
struct Chunk {
  size_t first = 0;
  size_t count = 0;

  /// Its part of an array; an empty array stays empty.
  template <class T>
  std::span<T> Of(std::span<T> pixels) const {
    return pixels.empty() ? pixels : pixels.subspan(first, count);
  }
};

namespace detail {
void RunInLanes(const Lanes& lanes, size_t pixels, const std::function<void(Chunk)>& work);
}

/// Calls `work`, which must not throw, for each chunk of a frame. A single chunk stays on the
/// calling thread.
template <class Work>
void RunInLanes(const Lanes& lanes, size_t pixels, const Work& work) {
  // By reference, so that wrapping it allocates nothing.
  detail::RunInLanes(lanes, pixels, std::cref(work));
}

void SubtractOffsetParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src,
                            ConstPixelSpan offset, ConstPixelSpan extra, Levels levels);

void ApplyGainParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src, ConstPixelSpan gain,
                       uint16_t target, Levels levels);

void ApplyOffsetGainParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src,
                             ConstPixelSpan offset, ConstPixelSpan gain, uint16_t target,
                             Levels levels);

void ApplyMultiPointGainParallel(const Lanes& lanes, PixelSpan image, const GainPoints& points,
                                 SegmentSearch search, Levels levels);

void ClipPixelsParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src, int bitDepth,
                        uint16_t clip);

void ApplyTavikKernelParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src,
                              ConstPixelSpan dark, double coefficient, uint16_t mean, uint16_t max);

}  // namespace fpdcalib
