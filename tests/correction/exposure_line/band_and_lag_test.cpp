/*
 * Checks the band, lag and dark-drift corrections for exposure-line frames on images small enough
 * to calculate by hand. The band functions change rows in place and report through their return
 * value whether the arguments were acceptable. Lag correction works in stages: a factor is derived
 * from a model, ratios are estimated per block of columns on either side of the line, and both are
 * applied below it. One test compares vector with scalar code, and the last one feeds a sequence
 * of frames through the state that dynamic lag correction carries along.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "correction/exposure_line/band_correction.h"
#include "correction/exposure_line/dark_drift.h"
#include "correction/exposure_line/dynamic_lag.h"
#include "correction/exposure_line/lag_correction.h"
#include "support/fake_system.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using ::testing::DoubleEq;
using ::testing::ElementsAre;

std::vector<uint16_t> Column(const Frame& frame, int x) {
  std::vector<uint16_t> column(frame.Height());
  for (int y = 0; y < frame.Height(); ++y) column[y] = frame(y, x);
  return column;
}

/// A model for which a frame of `rows` rows gives the lag count `count`.
LagModel ModelWithCount(int rows, uint32_t count, double k, LagMode mode) {
  // Just over 1 ms for a row.
  return {count * rows, 436, k, mode};
}

TEST(BandCorrection, ScalesTheSignalFromTheStartRowOfEachWholeBand) {
  const uint16_t levels[] = {1101, 10, 16000};
  Frame frame = MakeImage({3, 8}, [&](int, int x) { return levels[x]; });
  const Frame original = frame;
  EXPECT_FALSE(CorrectExpLineBands(frame, 4, 3, 0.5F, 16383, 100));
  EXPECT_FALSE(CorrectExpLineBands(frame, -1, 3, 0.5F, 16383, 100));
  EXPECT_FALSE(CorrectExpLineBands(frame, 0, 0, 0.5F, 16383, 100));
  // A start row equal to the band height is accepted but leaves no row to change, whereas 4 is out
  // of range.
  EXPECT_TRUE(CorrectExpLineBands(frame, 3, 3, 0.5F, 16383, 100));
  EXPECT_EQ(frame, original);

  // The signal above 100 grows by half: 1001 x 1.5 + 100 = 1601.5 is rounded to 1602, 10 would
  // fall to -35 and becomes 0, and 16000 is limited. Rows 6 and 7 form no whole band and stay.
  EXPECT_TRUE(CorrectExpLineBands(frame, 1, 3, 0.5F, 16383, 100));
  EXPECT_THAT(Column(frame, 0), ElementsAre(1101, 1602, 1602, 1101, 1602, 1602, 1101, 1101));
  EXPECT_THAT(frame.Row(1), ElementsAre(1602, 0, 16383));
}

TEST(BandCorrection, RaisesOneHalfRowAndLimitsOnlyThat) {
  Frame frame = MakeImage({4, 7}, [](int, int x) { return x < 2 ? 10000 : 20000; });
  EXPECT_FALSE(CorrectExpLineSingleRow(frame, 3, 6, 16383));
  // Half rows are numbered through the band, two to a row: 0 is the odd columns of its first row,
  // 3 the even columns of its second. The gain is 1.001, so 20000 would become 20020 and is
  // limited to 16383, while its untouched neighbour stays above the limit.
  EXPECT_TRUE(CorrectExpLineSingleRow(frame, 3, 0, 16383));
  EXPECT_THAT(frame.Row(3), ElementsAre(10000, 10010, 20000, 16383));
  EXPECT_THAT(Column(frame, 1), ElementsAre(10010, 10000, 10000, 10010, 10000, 10000, 10000));
  EXPECT_TRUE(CorrectExpLineSingleRow(frame, 3, 3, 65535));
  EXPECT_THAT(frame.Row(4), ElementsAre(10010, 10000, 20020, 20000));
}

TEST(BandCorrection, InterleavedGainFallsFromHalfRowToHalfRow) {
  Frame frame({3, 5}, 8000);
  EXPECT_FALSE(CorrectExpLineInterleaved(frame, 4, 8, 65535, 0.5F));
  // The gain drops by 0.5 / 8 per half row, which is 500 here. It starts at 8000 x (1 + 0.5 x 6 /
  // 8) = 11000 and runs over 10500, 10000 and 9500 to 9000. The unpaired last column is left
  // alone.
  EXPECT_TRUE(CorrectExpLineInterleaved(frame, 4, 2, 65535, 0.5F));
  EXPECT_THAT(Column(frame, 0), ElementsAre(8000, 8000, 10500, 9500, 8000));
  EXPECT_THAT(Column(frame, 1), ElementsAre(8000, 11000, 10000, 9000, 8000));
  EXPECT_THAT(Column(frame, 2), testing::Each(8000));
}

TEST(LagCorrection, FactorFollowsTheModelAndIsOneWhereThereIsNone) {
  using enum LagMode;
  const struct {
    uint32_t count;
    LagMode mode;
    double factor;
  } cases[] = {{1, Power, 16},   {2, Power, 1},  {3, Power, 0.25}, {1, Linear, 1.25},
               {4, Linear, 0.5}, {6, Linear, 1}, {7, Linear, 1},   {3, None, 1}};
  for (const auto& c : cases) {
    const LagModel model = ModelWithCount(1000, c.count, 0.25, c.mode);
    // The helper multiplies the count by the rows, and the same number of rows takes it out again.
    EXPECT_EQ(ComputeLagCount(1000, model), c.count);
    EXPECT_DOUBLE_EQ(ComputeLagFactor(1000, model), 1 / c.factor) << c.count;
  }
  EXPECT_EQ(ComputeLagFactor(1000, {100, -65, 0.25, Power}), 1);
}

TEST(LagCorrection, ComparesSixteenRowsOnEitherSideOfTheLine) {
  const Frame frame = MakeImage({300, 45}, [](int y, int x) { return y + 100 * (x / 128); });
  // The means cover rows 2 to 17 and 27 to 42, leaving out the rows next to the line: 9.5 against
  // 34.5. The third block has only 44 columns and gives no ratio.
  EXPECT_THAT(EstimateLagBlockRatios(frame, 22),
              ElementsAre(DoubleEq(9.5 / 34.5), DoubleEq(109.5 / 134.5)));
  // The lower rows would be 30 to 45, one past the end, so there is no estimate at all.
  EXPECT_THAT(EstimateLagBlockRatios(frame, 25), ElementsAre());
}

TEST(LagCorrection, AddsTheTruncatedLagOfEachBlockFromTheLineDown) {
  Frame frame({4 * kLagBlockWidth + 1, 4}, 60001);
  const double ratios[] = {0.125, -0.125, 1, -8};
  const LagModel model = ModelWithCount(4, 3, 0.25, LagMode::Power);
  EXPECT_EQ(ApplyLagCorrection(frame, 3, ratios, model), std::nullopt);
  // Linear mode has a factor of 1 at this count, and then no correction takes place.
  EXPECT_EQ(ApplyLagCorrection(frame, 1, ratios, ModelWithCount(4, 6, 0.25, LagMode::Linear)),
            std::nullopt);
  // The lag is 60001 x 0.125 x 0.25 = 1875.03, truncated to 1875 before it is added or subtracted.
  // The ratios 1 and -8 run into the limits 65535 and 0, and column 512 lies beyond the last
  // block.
  EXPECT_EQ(ApplyLagCorrection(frame, 2, ratios, model), 0.25);
  EXPECT_THAT(Column(frame, 127), ElementsAre(60001, 60001, 61876, 61876));
  EXPECT_THAT((std::vector{frame(3, 128), frame(3, 256), frame(3, 511), frame(3, 512)}),
              ElementsAre(58126, 65535, 0, 60001));
}

TEST(ExposureLineKernels, VectorCodeEqualsScalarCode) {
  FakeSystem system;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  for (const float factor : {0.0003F, 0.37F, -0.6F, -3.0F, 1e30F, kInfinity, -kInfinity, NAN}) {
    const auto run = [&](bool vectorCode) {
      system.vectorCode = vectorCode;
      // The odd width leaves columns over after the last full vector, so the remainder is compared
      // too.
      std::vector<Frame> frames(5, RandomFrame({kLagBlockWidth + 11, 40}, 0, 65535));
      // Zero times infinity is NaN, so this pixel checks that both paths convert it alike.
      for (Frame& frame : frames) frame(30, 0) = 0;
      CorrectExpLineBands(frames[0], 2, 20, factor, 65535, 100);
      CorrectExpLineInterleaved(frames[1], 20, 4, 16383, factor);
      ApplyLagCorrection(frames[2], 1, std::vector<double>{factor},
                         ModelWithCount(40, 3, 0.7, LagMode::Power));
      Frame dark = RandomFrame(frames[3].GetSize(), 0, 900, 2);
      const Map saturated =
          MakeImage<uint8_t>(dark.GetSize(), [](int y, int x) { return x * y % 3; });
      SubtractDarkDrift(frames[3], dark, saturated, factor, 100, 16383);
      SubtractDarkDrift(frames[4], dark, {}, factor, 100, 65535);
      return frames;
    };
    EXPECT_EQ(run(true), run(false)) << factor;
  }
}

TEST(DynamicLag, RemovesAPlantedResidue) {
  const DynLagCoefficients coefficients{.recent = {{-0.9, -0.2}, {0.05, 0.01}},
                                        .old = {{-0.5, -0.05}, {0.03, 0.004}}};
  const std::vector<int> truth{40000, 100, 30000, 0, 200, 200, 50000, 7, 7, 7, 7, 7};
  for (const int keyFrames : {0, 1, 4}) {
    DynLagState state({1, 1}, keyFrames);
    // The second pass reuses the state but starts again at index 0, so history from the first pass
    // must not leak in.
    for (int step = 0; step < 2 * std::ssize(truth); ++step) {
      const int index = step % static_cast<int>(truth.size());
      double measured = truth[index];
      for (int age = 1; age <= index; ++age) {
        // A residue decays with its age. With a key frame, the 40000 of frame 0 leaves 40000 x
        // (0.05 x exp(-0.9) + 0.01 x exp(-0.2)), about 1141, in frame 1, which is therefore
        // measured as 1241 instead of 100.
        const LagDecay& decay = age <= keyFrames ? coefficients.recent : coefficients.old;
        measured += truth[index - age] * (decay.weights[0] * std::exp(age * decay.rates[0]) +
                                          decay.weights[1] * std::exp(age * decay.rates[1]));
      }
      Frame frame({1, 1}, static_cast<uint16_t>(std::lround(measured)));
      ApplyDynLagCorrection(frame, state, index, coefficients, 65535);
      // One count of tolerance covers the rounding of the measured values to whole numbers.
      EXPECT_NEAR(frame(0, 0), truth[index], 1) << keyFrames << " key frames, step " << step;
    }
  }
}

}  // namespace
}  // namespace fpdcalib::test
