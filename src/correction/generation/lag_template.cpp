/*
 * Measures the brightness steps at the exposure lines and derives from them a table of relative
 * steps and a flat field freed of them. MeasureLagLevels has to run first, since the other two
 * functions normalise with its levels. Both get their steps from MeasureStep, which divides a
 * frame by its neighbour, and smooth them with SmoothAcrossBlocks. The table uses all ten frames,
 * while the flat field averages every second one and uses the others only as divisors.
 */
#include "correction/generation/lag_template.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "base/saturate.h"
#include "correction/generation/gain_template.h"
#include "correction/statistics/poly_fit.h"

namespace fpdcalib {
namespace {

constexpr int kPairCount = kLagFrameCount / 2;

/// The brightness ratios across the exposure line of `frame`, gain-corrected with `flat`.
std::vector<double> MeasureStep(const ExpLineGainFrame& frame, const ExpLineGainFrame& flat,
                                LagLevels levels) {
  Frame normalised(frame.pixels.GetSize());
  std::ranges::transform(
      frame.pixels.Pixels(), flat.pixels.Pixels(), normalised.Data(), [=](double v, double f) {
        // With base 100 and reference 1100, a pixel of 600 over a flat of 350 gives 500 * 1000 /
        // 250 + 100 = 2100. Where the flat equals the base, the division is skipped, as it would
        // be by zero.
        const double scaled = (v - levels.base) * (levels.reference - levels.base);
        return ClampPixel((f == levels.base ? scaled : scaled / (f - levels.base)) + levels.base);
      });
  return EstimateLagBlockRatios(normalised, frame.expLine);
}

/// Replaces the ratios of each row by the straight line through them, minus 1.
void SmoothAcrossBlocks(ImageView<double> table) {
  std::vector<double> blocks(table.Width());
  std::iota(blocks.begin(), blocks.end(), 0.0);
  CPolyFit line;
  for (int r = 0; r < table.Height(); ++r) {
    const std::span<double> ratios = table.Row(r);
    line.Fit(blocks, ratios, 1);
    const std::span<const double> d = line.Coefficients();
    // The 1 is taken off so that a ratio of 1.02 becomes a relative step of 0.02, and no step
    // becomes 0.
    std::ranges::transform(blocks, ratios.begin(), [&](double b) { return d[0] + d[1] * b - 1.0; });
  }
}

float RowMean(ConstFrameView frame, int y) {
  // 32 bits hold the sum of up to 65537 pixels of full 16-bit value.
  const uint32_t sum = std::accumulate(frame.Row(y).begin(), frame.Row(y).end(), uint32_t{0});
  return static_cast<float>(sum) / static_cast<float>(frame.Width());
}

/// Shifts row `y` so that its mean lies midway between those of the rows `above` and `below`.
void LevelRow(FrameView frame, int y, int above, int below) {
  // With means of 1000 above, 1020 below and 980 in the row, the shift is 30.
  const float shift = (RowMean(frame, below) + RowMean(frame, above)) / 2 - RowMean(frame, y);
  for (uint16_t& pixel : frame.Row(y)) pixel = ClampPixel(static_cast<float>(pixel) + shift);
}

}  // namespace

std::optional<LagLevels> MeasureLagLevels(LagFrames frames, const CalibValues& config) {
  FrameSum sum(frames[0].pixels.GetSize());
  for (int pair = 0; pair < kPairCount; ++pair) AddFrame(sum, frames[2 * pair + 1].pixels);
  const std::optional<uint32_t> median = ComputeReferenceMedian(sum, config);
  if (!median) return std::nullopt;
  // The median belongs to a sum of five frames, so a fifth of it is the level of one.
  return LagLevels{.base = static_cast<double>(config.Cfg_Base),
                   .reference = static_cast<double>(*median) / kPairCount};
}

Image<double> FitLagTable(LagFrames frames, LagLevels levels, double factor) {
  constexpr int kStepCount = kLagFrameCount - 1;
  std::array<double, kStepCount> lines{};
  std::array<std::vector<double>, kStepCount> steps;
  for (int k = 0; k < kStepCount; ++k) {
    lines[k] = frames[k].expLine;
    // The last frame serves only as a divisor, which is why ten frames give nine steps.
    steps[k] = MeasureStep(frames[k], frames[k + 1], levels);
  }

  const Size frameSize = frames[0].pixels.GetSize();
  // Columns beyond the last whole block get no entry of their own.
  Image<double> table({frameSize.width / kLagBlockWidth, frameSize.height});
  for (int block = 0; block < table.Width(); ++block) {
    std::array<double, kStepCount> ratios{};
    for (int k = 0; k < kStepCount; ++k) ratios[k] = steps[k][block];
    CPolyFit parabola;
    // Fitted over the exposure lines, which are row numbers, so the parabola can be evaluated at
    // any row `r` below.
    parabola.Fit(lines, ratios, 2);
    const std::span<const double> c = parabola.Coefficients();
    for (int r = 0; r < table.Height(); ++r) table(r, block) = c[2] * (r * r) + c[1] * r + c[0];
  }
  SmoothAcrossBlocks(table);
  // Must follow the smoothing, which takes off the 1: a ratio of 1.02 with a factor of 0.5 gives
  // 0.01, but scaled first it would give -0.49.
  for (double& coefficient : table.Pixels()) coefficient *= factor;
  return table;
}

Frame ComposeFlatFrame(LagFrames frames, LagLevels levels, const LagModel& model) {
  FrameSum sum(frames[0].pixels.GetSize());
  // Counts the frames that add to each row. The spacing of the exposure lines lets a row lose one
  // frame at most, so the divisor is 5 or 4.
  std::vector<uint32_t> contributions(sum.Height(), kPairCount);
  for (int pair = 0; pair < kPairCount; ++pair) {
    const ExpLineGainFrame& frame = frames[2 * pair + 1];
    std::vector<double> step = MeasureStep(frame, frames[2 * pair], levels);
    // The steps are viewed as a table of one row and smoothed in place.
    SmoothAcrossBlocks({step.data(), Size{static_cast<int>(step.size()), 1}});
    Frame corrected = frame.pixels;
    ApplyLagCorrection(corrected, frame.expLine, step, model);
    for (const int seamRow : {frame.expLine - 1, frame.expLine}) {
      // Zeroed rows add nothing to the sum, and the lower count keeps their mean at the right
      // level.
      std::ranges::fill(corrected.Row(seamRow), 0);
      --contributions[seamRow];
    }
    AddFrame(sum, corrected);
  }

  Frame flat(sum.GetSize());
  for (int y = 0; y < flat.Height(); ++y) {
    std::ranges::transform(sum.Row(y), flat.Row(y).begin(),
                           [&](uint32_t total) { return ClampPixel(total / contributions[y]); });
  }
  // The frames differ a little in dose, so rows that lack one of them stand out.
  for (int pair = 0; pair < kPairCount; ++pair) {
    const int e = frames[2 * pair + 1].expLine;
    // Row `e` is not levelled yet, so `e` - 1 takes its level from the rows around the pair. Row
    // `e` then builds on the new `e` - 1, so the order matters. kLagEdgeRows keeps all these rows
    // inside the frame.
    LevelRow(flat, e - 1, e - 2, e + 1);
    LevelRow(flat, e, e - 1, e + 2);
  }
  return flat;
}

}  // namespace fpdcalib
