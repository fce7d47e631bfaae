/*
 * Cuts pixel arrays into chunks and runs a kernel on each, on a client's pool or on the calling
 * thread. The wrappers hand RunInLanes a lambda; it takes the number of chunks from CountLanes and
 * the pool from FindPool, schedules the chunks and waits for them. The chunks do not overlap, so
 * lanes never write the same pixel. Chunks are cut from the length of the output, so every other
 * array that is not empty must be at least as long.
 */
#include "correction/kernels/lane_dispatch.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "correction/kernels/pool_registry.h"
#include "correction/kernels/thread_pool.h"
#include "platform/processor.h"

namespace fpdcalib {
namespace {

constexpr int kDefaultLanes = 4;
/// Up to here, a frame is not worth waking threads for.
constexpr size_t kMaxSerialPixels = size_t{1} << 20;

/// Null when the client has no pool and cannot get one.
thread_pool* FindPool(int poolClientId, int threads) noexcept {
  // Failing to start threads is not an error for the caller: null makes RunInLanes do the whole
  // frame as one chunk.
  try {
    ThreadPoolHolder* holder = FindThreadPoolHolder(poolClientId);
    return holder != nullptr ? &holder->EnsureThreadCount(threads) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

int CountLanes(LaneSetting setting, size_t pixels) {
  // An automatic setting adds its count to the processors, so -2 on 8 processors gives 6 lanes.
  // The 64-bit sum cannot overflow.
  const int64_t lanes = int64_t{setting.count} + (setting.automatic ? LogicalProcessorCount() : 0);
  if (lanes == 1 || (lanes == 0 && pixels <= kMaxSerialPixels)) return 1;
  // Catches negative sums, large frames with a sum of 0, and frames with no more pixels than
  // lanes.
  if (lanes <= 0 || std::cmp_less_equal(pixels, lanes)) return kDefaultLanes;
  return static_cast<int>(std::min<int64_t>(lanes, kMaxLanes));
}

void detail::RunInLanes(const Lanes& lanes, size_t pixels, const std::function<void(Chunk)>& work) {
  const int count = CountLanes(lanes.setting, pixels);
  thread_pool* pool = count > 1 ? FindPool(lanes.poolClientId, count) : nullptr;
  if (pool == nullptr) {
    work({0, pixels});
    return;
  }
  const size_t length = pixels / count;
  const auto runLane = [&](int lane) {
    const size_t first = lane * length;
    // The last lane also takes the remainder: 10 pixels in 4 lanes give 2, 2, 2 and 4. With 3
    // pixels the first three chunks are empty and the last holds all 3.
    work({first, lane == count - 1 ? pixels - first : length});
  };
  for (int lane = 0; lane < count; ++lane) {
    // Small enough for std::function to hold without allocating.
    const auto task = [&runLane, lane] { runLane(lane); };
    // A task the pool does not accept runs here at once, so its chunk is not lost.
    if (!pool->ScheduleTask({.task = task})) task();
  }
  // The tasks refer to `runLane` and `work`, which must outlive them, so the function may not
  // return earlier.
  pool->WaitForAllTasks();
}

void SubtractOffsetParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src,
                            ConstPixelSpan offset, ConstPixelSpan extra, Levels levels) {
  RunInLanes(lanes, dst.size(), [&](Chunk chunk) {
    SubtractOffsetU16(chunk.Of(dst), chunk.Of(src), chunk.Of(offset), chunk.Of(extra), levels);
  });
}

void ApplyGainParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src, ConstPixelSpan gain,
                       uint16_t target, Levels levels) {
  RunInLanes(lanes, dst.size(), [&](Chunk chunk) {
    ApplyGainU16(chunk.Of(dst), chunk.Of(src), chunk.Of(gain), target, levels);
  });
}

void ApplyOffsetGainParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src,
                             ConstPixelSpan offset, ConstPixelSpan gain, uint16_t target,
                             Levels levels) {
  RunInLanes(lanes, dst.size(), [&](Chunk chunk) {
    ApplyOffsetGainU16(chunk.Of(dst), chunk.Of(src), chunk.Of(offset), chunk.Of(gain), target,
                       levels);
  });
}

void ApplyMultiPointGainParallel(const Lanes& lanes, PixelSpan image, const GainPoints& points,
                                 SegmentSearch search, Levels levels) {
  // Without points the image stays as it is.
  if (points.Count() == 0) return;
  if (points.Count() == 1) {
    // A single point has no segment to search, so its plane and target are applied in place.
    ApplyGainParallel(lanes, image, image, points.Plane(0), points.targets[0], levels);
    return;
  }
  RunInLanes(lanes, image.size(), [&](Chunk chunk) {
    // The planes have to start at the same pixel as the chunk, or pixels would be paired with the
    // gain of others.
    ApplyMultiPointGainU16(chunk.Of(image), points.From(chunk.first), search, levels);
  });
}

void ClipPixelsParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src, int bitDepth,
                        uint16_t clip) {
  RunInLanes(lanes, dst.size(),
             [&](Chunk chunk) { ClipPixelsU16(chunk.Of(dst), chunk.Of(src), bitDepth, clip); });
}

void ApplyTavikKernelParallel(const Lanes& lanes, PixelSpan dst, ConstPixelSpan src,
                              ConstPixelSpan dark, double coefficient, uint16_t mean,
                              uint16_t max) {
  RunInLanes(lanes, dst.size(), [&](Chunk chunk) {
    ApplyTavikKernel(chunk.Of(dst), chunk.Of(src), chunk.Of(dark), coefficient, mean, max);
  });
}

}  // namespace fpdcalib
