/*
 * Times a block-median search on one random frame, first by a plain call and then through the
 * workers of CGainArithBaseT, and returns both times in milliseconds. A failure of either search
 * is thrown as OutOfResources.
 */
#include <algorithm>
#include <random>

#include "correction/statistics/gain_arith.h"
#include "correction/statistics/image_statistics.h"
#include "engine/calibration.h"

namespace fpdcalib {

CCalibration::ThreadTimes CCalibration::BenchmarkThreads() {
  constexpr size_t kRunLength = 64;
  FrameSum frame({1126, 34});
  std::minstd_rand random(TickCountMs());
  for (std::span<uint32_t> rest = frame.Pixels(); !rest.empty();) {
    // The last run may be shorter: 38284 pixels make 598 full runs and one of 12.
    const size_t length = std::min(kRunLength, rest.size());
    std::ranges::fill(rest.first(length), static_cast<uint32_t>(random()));
    rest = rest.subspan(length);
  }

  const CStopwatch stopwatch;
  const std::optional<uint32_t> median = ComputeMaxBlockMedianU32(frame);
  // Read before the workers are built, so their setup does not count here.
  const uint32_t singleThreadMs = stopwatch.ElapsedMs();
  CGainArithBaseT<uint32_t> workers(frame.GetSize());
  Require(median && workers.GetMaxBlockMedian(frame) == AuxiliaryResult::Ok,
          ResultCode::OutOfResources);
  return {singleThreadMs, workers.ElapsedMs()};
}

}  // namespace fpdcalib
