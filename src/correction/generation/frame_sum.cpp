/*
 * Adds frames to 32-bit sums, takes them out again, and divides a sum by a frame count. Pixels are
 * paired by index, so a frame must have the size of its sum.
 */
#include "correction/generation/frame_sum.h"

#include <algorithm>
#include <functional>

namespace fpdcalib {

void AddFrame(FrameSum& sum, ConstFrameView frame) {
  std::ranges::transform(sum.Pixels(), frame.Pixels(), sum.Data(), std::plus<uint32_t>());
}

void SubtractFrame(FrameSum& sum, ConstFrameView frame) {
  std::ranges::transform(sum.Pixels(), frame.Pixels(), sum.Data(), std::minus<uint32_t>());
}

FrameSum SumOf(std::span<const ConstFrameView> frames) {
  FrameSum sum(frames.front().GetSize());
  for (const ConstFrameView frame : frames) AddFrame(sum, frame);
  return sum;
}

Frame MeanOf(const FrameSum& sum, int count) {
  Frame mean(sum.GetSize());
  std::ranges::transform(sum.Pixels(), mean.Data(), [=](uint32_t total) {
    // Subtraction can take a sum below zero: 4294967290 reads as -6, which over 4 gives -1, stored
    // as 65535.
    return static_cast<uint16_t>(static_cast<int32_t>(total) / count);
  });
  return mean;
}

}  // namespace fpdcalib
