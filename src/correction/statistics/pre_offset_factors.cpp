/*
 * Collects averaged dark frames with their integration times and fits a line through the levels of
 * each pixel on background threads. Start gives each worker a band of rows; the workers share the
 * frames and times without a lock, which holds only because AddFrame refuses while they run and
 * ClearFrames stops them first. An atomic counter tells when the result may be read, and an atomic
 * flag ends a fit early.
 */
#include "correction/statistics/pre_offset_factors.h"

#include <algorithm>
#include <new>
#include <utility>

#include "correction/statistics/poly_fit.h"

namespace fpdcalib {

static_assert(sizeof(CPreOffsetFacCaculator::Factors) == 3 * sizeof(float));

CPreOffsetFacCaculator::CPreOffsetFacCaculator(Size size) : result_(size) {}

CPreOffsetFacCaculator::~CPreOffsetFacCaculator() { StopWorkers(); }

AuxiliaryResult CPreOffsetFacCaculator::AddFrame(uint32_t integrationMs, uint32_t frameCount,
                                                 std::span<const uint32_t> sums) {
  if (!IsFinished()) return AuxiliaryResult::Busy;
  if (frameCount == 0 || sums.size() != Result().size()) return AuxiliaryResult::Failed;
  try {
    Frame mean(result_.GetSize());
    std::ranges::transform(sums, mean.Data(), [frameCount](uint32_t sum) {
      return static_cast<uint16_t>(sum / frameCount);
    });
    times_.reserve(times_.size() + 1);  // So that both lists grow, or neither.
    frames_.push_back(std::move(mean));
    times_.push_back(static_cast<float>(integrationMs));
  } catch (const std::bad_alloc&) {
    return AuxiliaryResult::Failed;
  }
  return AuxiliaryResult::Ok;
}

AuxiliaryResult CPreOffsetFacCaculator::Start() {
  if (!IsFinished()) return AuxiliaryResult::Busy;
  // Threads that have finished their work still have to be joined before their objects are used
  // again.
  StopWorkers();
  // Set before the first thread starts, or a quick worker would count down from 0.
  runningWorkers_ = kWorkerCount;
  try {
    for (int index = 0; index < kWorkerCount; ++index) {
      const Band rows = SplitEvenly(result_.Height(), kWorkerCount, index);
      // Each worker owns its scratch levels. They are allocated here, so that a lack of memory is
      // caught below and not on the thread.
      auto work = [this, rows, levels = std::vector<float>(frames_.size())]() mutable {
        FitRows(rows, levels);
        // Comes last: whoever then reads 0 also sees the finished rows.
        --runningWorkers_;
      };
      if (!workers_[index].Start(std::move(work))) {
        StopWorkers();
        return AuxiliaryResult::ThreadStartFailed;
      }
    }
  } catch (const std::bad_alloc&) {
    StopWorkers();
    return AuxiliaryResult::OutOfMemory;
  }
  return AuxiliaryResult::Ok;
}

void CPreOffsetFacCaculator::ClearFrames() {
  StopWorkers();
  frames_.clear();
  times_.clear();
}

void CPreOffsetFacCaculator::FitRows(Band rows, std::span<float> levels) {
  CPolyFit fit;
  // The bands do not overlap, so the writes need no lock. A stop takes effect at the next row.
  for (int y = rows.begin; y < rows.end && !stopRequested_; ++y) {
    for (int x = 0; x < result_.Width(); ++x) {
      for (size_t k = 0; k < levels.size(); ++k) levels[k] = frames_[k](y, x);
      fit.FitFloat(times_, levels, 1);
      // Levels of 210 at 100 ms and 310 at 200 ms give slope 1 and intercept 110.
      result_(y, x) = {.slope = static_cast<float>(fit.Coefficients()[1]),
                       .intercept = static_cast<float>(fit.Coefficients()[0])};
    }
  }
}

void CPreOffsetFacCaculator::StopWorkers() {
  // Raised before the joins, so that they do not wait for the whole fit, and lowered after them,
  // or the next workers would quit at once. Clearing the counter also covers workers that never
  // started.
  stopRequested_ = true;
  for (CThread& worker : workers_) worker.Join();
  stopRequested_ = false;
  runningWorkers_ = 0;
}

}  // namespace fpdcalib
