/*
 * Smooths each row of the residual with a guided filter and subtracts the result from the same row
 * of the frame, in place. The rows are split into bands, and each band has its own corrector,
 * whose filter buffers are refilled for every row. The mode decides only what goes into the filter
 * and how often it runs.
 */
#include "restoration/odml/correction_pass.h"

#include <algorithm>
#include <vector>

#include "base/parallel.h"
#include "restoration/odml/morphology.h"
#include "restoration/odml/vector_loop.h"

namespace fpdcalib::odml {
namespace {

constexpr int kThreads = 4;

/// `value` truncated; one that is all but 65535 counts as that.
uint16_t ToPixel(double value) {
  // A NaN also becomes 0 here, since NaN > 0 is false, so the integer cast gets a value in range.
  const double positive = value > 0 ? value : 0;
  return static_cast<uint16_t>(static_cast<int>(positive > 65534.9999999 ? 65535 : positive));
}

class CRowCorrector {
 public:
  CRowCorrector(const CMirror& mirror, const CorrectionPass& pass)
      : filter_(mirror, pass.taps, pass.eps), n_(pass.taps.count), unmasked_(mirror.Width()) {}

  void IgnoreMask(std::span<const double> residual, std::span<uint16_t> pixels) {
    std::ranges::copy(residual, filter_.Values().begin());
    SubtractSmoothed(pixels);
  }

  void ZeroMarked(std::span<const double> residual, std::span<const uint8_t> marks,
                  std::span<uint16_t> pixels) {
    const std::span values = filter_.Values();
    VectorLoop(values.size(), [=](size_t x) {
      const double value = residual[x];
      values[x] = marks[x] ? 0 : value;
    });
    SubtractSmoothed(pixels);
  }

  void SeparateMarked(std::span<const double> residual, std::span<const uint8_t> marks,
                      std::span<uint16_t> pixels) {
    // Without marks both variants load the same values, so one run of the filter is enough.
    if (!HasMarks(marks)) return IgnoreMask(residual, pixels);
    const std::span<uint16_t> unmasked = unmasked_;
    // Both runs subtract in place, so the original row has to be copied before ZeroMarked changes
    // it.
    std::ranges::copy(pixels, unmasked.begin());
    IgnoreMask(residual, unmasked);
    ZeroMarked(residual, marks, pixels);
    for (size_t x = 0; x < pixels.size(); ++x) pixels[x] = marks[x] ? unmasked[x] : pixels[x];
  }

 private:
  void SubtractSmoothed(std::span<uint16_t> pixels) {
    filter_.Run();
    const std::span values = filter_.Values();
    const std::span sumsOfA = filter_.SumsOfA();
    const std::span sumsOfB = filter_.SumsOfB();
    VectorLoop(pixels.size(), [=, n = n_](size_t x) {
      // The 0.5 makes the truncation round: pixel 100 less an estimate of 2.3 gives 98.2, stored
      // as 98. Where a mark zeroed the value, only the b term is left.
      pixels[x] = ToPixel(pixels[x] + 0.5 - sumsOfA[x] * values[x] / n - sumsOfB[x] / n);
    });
  }

  CRowFilter filter_;
  double n_;
  std::vector<uint16_t> unmasked_;
};

}  // namespace

void RunOdMlCorrectionPass(const CMirror& mirror, const CorrectionPass& pass,
                           ConstResidualView residual, ConstMapView mask, FrameView frame) {
  RunInBands(frame.Height(), kThreads, [&](Band rows) {
    CRowCorrector corrector(mirror, pass);
    for (int y = rows.begin; y < rows.end; ++y) {
      switch (pass.mode) {
        case CorrectionMode::ZeroMarked:
          corrector.ZeroMarked(residual.Row(y), mask.Row(y), frame.Row(y));
          break;
        case CorrectionMode::SeparateMarked:
          corrector.SeparateMarked(residual.Row(y), mask.Row(y), frame.Row(y));
          break;
        case CorrectionMode::IgnoreMask:
          corrector.IgnoreMask(residual.Row(y), frame.Row(y));
          break;
      }
    }
  });
}

}  // namespace fpdcalib::odml
