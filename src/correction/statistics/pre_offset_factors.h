#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "base/image.h"
#include "base/parallel.h"
#include "correction/auxiliary_result.h"
#include "platform/thread.h"

namespace fpdcalib {

/// Fits, for every pixel, the line dark level = slope * integration time + intercept to averaged
/// dark frames, on four threads in the background. Add the frames, Start, poll IsFinished, and read
/// the Result. Destruction stops and joins the threads.
class CPreOffsetFacCaculator {
 public:
  /// The coefficients of one pixel, highest power first, as the "kp" template stores them.
  struct Factors {
    /// Always 0.
    float quadratic = 0;
    /// Counts per millisecond.
    float slope = 0;
    float intercept = 0;
  };

  explicit CPreOffsetFacCaculator(Size size);
  ~CPreOffsetFacCaculator();

  /// Adds the frame `sums` / `frameCount`, rounded down. Failed for a count of 0, another number of
  /// pixels or lack of memory; Busy while the fit runs.
  [[nodiscard]] AuxiliaryResult AddFrame(uint32_t integrationMs, uint32_t frameCount,
                                         std::span<const uint32_t> sums);

  /// Starts the fit, which needs two different integration times to give finite factors. Busy while
  /// it runs; after ThreadStartFailed or OutOfMemory no thread is left running.
  [[nodiscard]] AuxiliaryResult Start();

  /// True when no thread is at work.
  bool IsFinished() const { return runningWorkers_ == 0; }

  /// One entry per pixel, row by row. Read it only when IsFinished.
  std::span<const Factors> Result() const { return result_.Pixels(); }

  /// Forgets the frames, stopping a fit that runs.
  void ClearFrames();

 private:
  static constexpr int kWorkerCount = 4;

  void FitRows(Band rows, std::span<float> levels);
  void StopWorkers();

  std::vector<Frame> frames_;
  std::vector<float> times_;
  Image<Factors> result_;
  std::array<CThread, kWorkerCount> workers_;
  std::atomic<int> runningWorkers_ = 0;
  std::atomic<bool> stopRequested_ = false;
};

}  // namespace fpdcalib
