/*
 * Exercises grid suppression end to end through one module-wide set-up that all callers share. A
 * set-up for a frame size and parameters comes first, then an optional detection on a template,
 * then suppression, which changes the frame in place and reports an outcome. Frequencies found on
 * a template carry over to later frames, and a new set-up drops them. Most tests plant waves of
 * known frequency and measure what is left of them, or compare whole frames bit for bit.
 */
#include "restoration/grid/grid_module.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "base/parallel.h"
#include "restoration/grid/stripes.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

using grid::Direction;

constexpr Size kSize{171, 150};

/// The settings of a "gr.ini" that names only the mode.
GridModuleParams Mode(int branch) {
  return {.Branch = static_cast<int8_t>(branch), .RingingMethod = 0};
}

/// As Mode, with the keys that modes 10, 16 and 17 cannot do without.
GridModuleParams WorkingMode(int branch) {
  GridModuleParams params = Mode(branch);
  params.DeputyPeaks = 8;
  params.MinRatio = 2;
  params.LeftSlope = params.RightSlope = 100;
  return params;
}

Frame Suppressed(Frame frame) {
  // Filtered is also the outcome when the filter finds nothing to change, so callers must compare
  // pixels to learn whether it did. The frame is taken by value, which leaves the caller's
  // original intact.
  EXPECT_EQ(ApplyGridSuppression(frame), GridOutcome::Filtered);
  return frame;
}

Frame Suppressed(const GridModuleParams& params, const Frame& frame) {
  // Setting up anew for each call makes the results independent of frequencies found earlier.
  EXPECT_TRUE(SetUpGridModule(frame.GetSize(), params));
  return Suppressed(frame);
}

int LargestDeviation(ConstFrameView area) {
  int largest = 0;
  for (int y = 0; y < area.Height(); ++y) {
    for (const int pixel : area.Row(y)) largest = std::max<int>(largest, std::abs(pixel - kLevel));
  }
  return largest;
}

TEST(GridModule, RemovesTheGridAndKeepsTheImageInRowsAndColumnsAlike) {
  // Modes 8 to 11 are left out because they notch a mirrored frequency; they have their own test.
  for (const int mode : {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19, 20, -1}) {
    SCOPED_TRACE(mode);
    // The wave at 0.44 plays the grid and the one at 0.03 the image content that has to survive.
    const Frame striped = Stripes(kSize, Direction::Rows, {{0.44}, {0.03, 300}});
    const Frame clean = Suppressed(WorkingMode(mode), striped);
    EXPECT_LT(Amplitude(clean, Direction::Rows, 0.44), 15);
    EXPECT_NEAR(Amplitude(clean, Direction::Rows, 0.03), 300, 2);
    EXPECT_NEAR(Mean(clean), Mean(striped), 20);

    FakeSystem system;
    for (const bool vectorCode : {true, false}) {
      system.vectorCode = vectorCode;
      // Turning the input must turn the output exactly, so row and column paths have to agree to
      // the last bit, with vector code and without.
      EXPECT_EQ(Turned(Suppressed(WorkingMode(mode), Turned(striped))), clean);
    }
  }
}

TEST(GridModule, PaddedModesNotchColumnsOnlyAndAtTheMirroredFrequency) {
  const Frame gridTemplate = Stripes(kSize, Direction::Columns, {{0.1}});
  const Frame striped = Stripes(kSize, Direction::Columns, {{0.1}, {0.4}});
  for (const int mode : {8, 9, 10, 11}) {
    SCOPED_TRACE(mode);
    GridModuleParams params = WorkingMode(mode);
    params.ScratchLine = 51;
    ASSERT_TRUE(SetUpGridModule(kSize, params));
    // Detecting on the template fixes 0.1 before the mixed frame arrives. The notch then falls at
    // 0.5 - 0.1 = 0.4, so the wave that was detected survives and its mirror image goes.
    DetectGridFrequencies(gridTemplate);
    const Frame clean = Suppressed(striped);
    EXPECT_LT(Amplitude(clean, Direction::Columns, 0.4), 20);
    EXPECT_NEAR(Amplitude(clean, Direction::Columns, 0.1), 500, 25);

    const Frame vertical = Stripes(kSize, Direction::Rows, {{0.4}});
    // The set-up and its frequencies are still those of the column stripes. Modes 9 to 11 return
    // this frame unchanged, while mode 8 alters it.
    EXPECT_EQ(Suppressed(vertical) == vertical, mode != 8);
  }
}

TEST(GridModule, NotchesHaveTheirShapeAndWidth) {
  // The gain at 0.41 cycles per pixel of a notch at 0.4375, a distance d of 0.0275.
  const struct {
    int mode;
    double gain;
  } cases[] = {
      {2, 0.454},   // 1 - exp(-d^2 / 0.00125)
      {14, 0.095},  // d^2 / (d^2 + 2 * 0.06^2)
      {15, 0.189},  // 1 - exp(-(d / 0.06)^2)
  };
  const Size size{2000, 4};
  for (const auto& c : cases) {
    GridModuleParams params = Mode(c.mode);
    // 0.4375 * 4096 is exactly 1792, so the notch centre sits on a bin and the distance to 0.41 is
    // not blurred by rounding.
    params.LineRange = 4096;
    ASSERT_TRUE(SetUpGridModule(size, params));
    // The notch comes from this template. Detecting on the damped frame itself would centre the
    // notch on 0.41 and leave no slope to measure.
    DetectGridFrequencies(Stripes(size, Direction::Rows, {{0.4375}}));
    const Frame damped = Suppressed(Stripes(size, Direction::Rows, {{0.41}}, 0));
    EXPECT_NEAR(Amplitude(damped, Direction::Rows, 0.41) / 500, c.gain, 0.01) << c.mode;
  }
}

TEST(GridModule, PlainFilterTakesTwoNotchesAndBorderedFilterSix) {
  const Size size{600, 16};
  const Frame striped = Stripes(size, Direction::Rows, {{0.15, 900}, {0.3, 700}, {0.45, 500}});
  for (const int mode : {0, 3}) {
    GridModuleParams params = Mode(mode);
    // Room for eight peaks does not lift the limit of the filter: mode 3 still removes just the
    // two strongest waves and keeps 0.45 at 500, while mode 0 removes all three.
    params.MaxPeaks = 8;
    const Frame clean = Suppressed(params, striped);
    EXPECT_LT(Amplitude(clean, Direction::Rows, 0.15), 5);
    EXPECT_LT(Amplitude(clean, Direction::Rows, 0.3), 5);
    EXPECT_NEAR(Amplitude(clean, Direction::Rows, 0.45), mode == 0 ? 0 : 500, 5);
  }
}

TEST(GridModule, BorderQuietsTheLineEnds) {
  const Frame striped = Stripes(kSize, Direction::Rows, {{0.17, 50}}, 0);
  GridModuleParams params = Mode(0);
  // The noiseless wave swings by 50 at most, so the bordered result may not exceed its input,
  // while the same filter without a border overshoots tenfold at the line ends.
  EXPECT_LT(LargestDeviation(Suppressed(params, striped)), 50);
  params.BorderMethod = 0;
  EXPECT_GT(LargestDeviation(Suppressed(params, striped)), 500);
}

TEST(GridModule, ReferenceKeepsASpikeFromRingingAndIsIdleWithoutOne) {
  Frame striped = Stripes(kSize, Direction::Rows, {{0.3, 100}}, 0);
  GridModuleParams guarded = Mode(0);
  guarded.RingingMethod = 1;
  // Without a spike the reference must not alter a single pixel.
  EXPECT_EQ(Suppressed(guarded, striped), Suppressed(Mode(0), striped));

  striped(140, 80) = 40000;
  // Columns 82 to 100 of row 140, just right of the spike at column 80, where the ringing shows
  // without the spike itself in the measure.
  const Rect beside{82, 140, 100, 140};
  const Frame ringing = Suppressed(Mode(0), striped);
  const Frame guardedResult = Suppressed(guarded, striped);
  EXPECT_LT(4 * LargestDeviation(guardedResult.View().Sub(beside)),
            LargestDeviation(ringing.View().Sub(beside)));
  // The one spike switches every line of the frame to ratios, the row far above it too.
  const Rect farAbove{0, 10, kSize.width - 1, 10};
  EXPECT_NE(Frame(guardedResult.View().Sub(farAbove)), Frame(ringing.View().Sub(farAbove)));

  // A zero MagicNum leaves the reference without effect, even with a spike present.
  guarded.MagicNum = 0;
  EXPECT_EQ(Suppressed(guarded, striped), ringing);
}

TEST(GridModule, ChangesOnlyTheRegionAsIfItWereTheFrame) {
  const Frame striped = Stripes(kSize, Direction::Columns, {{0.44}});
  // Corners are inclusive, so the right edge is 171 - 1 - 5 = 165 and the bottom edge 150 - 1 - 2
  // = 147, matching the margins set below.
  const Rect region{3, 7, kSize.width - 6, kSize.height - 3};
  for (const int mode : {0, 6, 9, 14}) {
    GridModuleParams params = Mode(mode);
    Frame expected = striped;
    CopyPixels(Suppressed(params, Frame(striped.View().Sub(region))), expected.View().Sub(region));
    // If the filter changed nothing, the comparison below would hold for any region.
    ASSERT_NE(expected, striped);
    params.leftMargin = 3;
    params.topMargin = 7;
    params.rightMargin = 5;
    params.bottomMargin = 2;
    EXPECT_EQ(Suppressed(params, striped), expected) << mode;
  }
}

TEST(GridModule, WaveletLinesHaveAnEvenLengthAndCount) {
  const Frame striped = Stripes({61, 45}, Direction::Rows, {{0.44}});
  const Rect even{0, 0, 59, 43};
  Frame restored = Suppressed(Mode(14), striped);
  // An odd 61 by 45 frame is treated as 60 by 44. Its last even pixel must change; putting the
  // even part back then shows that the spare row and column were never touched.
  EXPECT_NE(restored(43, 59), striped(43, 59));
  CopyPixels(striped.View().Sub(even), restored.View().Sub(even));
  EXPECT_EQ(restored, striped);
}

TEST(GridModule, LeavesTheFrameAloneWhenThereIsNothingSoundToDo) {
  const Frame striped = Stripes(kSize, Direction::Rows, {{0.44}});
  // Each case ends as Filtered with identical pixels. The last two frames are one pixel narrower
  // than their wavelet filter, 39 against 40 taps and 9 against 10.
  const struct {
    const char* why;
    GridModuleParams params;
    Frame frame;
  } cases[] = {
      {"no grid", Mode(0), Stripes(kSize, Direction::Rows, {})},
      {"grid below the search", Mode(4), Stripes(kSize, Direction::Rows, {{0.3}})},
      {"no candidates", Mode(16), striped},
      {"no flanks", {.Branch = 16, .DeputyPeaks = 8}, striped},
      {"search beyond the spectrum", {.Branch = 2, .ScratchLine = 2048}, striped},
      {"notch without width", {.Branch = 13, .MagicNum = 0}, striped},
      {"notch that reaches the brightness", {.Branch = 2, .DropRange = 1}, striped},
      {"line too short for sym20", Mode(14), Stripes({39, 60}, Direction::Rows, {{0.44}})},
      {"line too short for sym5", Mode(8), Stripes({9, 60}, Direction::Columns, {{0.4}})},
  };
  for (const auto& c : cases) EXPECT_EQ(Suppressed(c.params, c.frame), c.frame) << c.why;
}

TEST(GridModule, TheLowestNotchOfTheDefaultsIsAppliedThoughItDarkens) {
  // The notch is about 0.0537 from zero frequency, close enough to catch the mean: 1 -
  // exp(-0.00288 / 0.00125) is about 0.9, so the level drops from 10000 to 9000.
  const double frequency = 220.0 / 4096;
  const Frame clean = Suppressed(Mode(1), Stripes({2000, 4}, Direction::Rows, {{frequency}}));
  EXPECT_LT(Amplitude(clean, Direction::Rows, frequency), 5);
  EXPECT_NEAR(Mean(clean), 0.9 * kLevel, 20);  // 1 - exp(-f^2 / 0.00125)
}

TEST(GridModule, SetUpForgetsTheFrequenciesOfTheOneBefore) {
  const Frame striped = Stripes(kSize, Direction::Columns, {{0.2}});
  const Frame first = Suppressed(Mode(11), striped);
  // This run leaves frequencies behind under another mode; the next set-up has to discard them for
  // the results to match.
  Suppressed(Mode(8), striped);
  EXPECT_EQ(Suppressed(Mode(11), striped), first);
}

TEST(GridModule, TouchesNoFrameWhileOffOrSetUpForAnotherSize) {
  const Frame striped = Stripes(kSize, Direction::Rows, {{0.3}});
  Frame frame = striped;
  // The first margins add up to the full width, 100 + 71 = 171, and leave no region. The second
  // pair overflows an int if simply added.
  const GridModuleParams unusable[] = {
      {.leftMargin = 100, .rightMargin = kSize.width - 100},
      {.leftMargin = INT_MAX, .rightMargin = INT_MAX, .topMargin = 999, .bottomMargin = 999},
      {.Branch = 4, .LineRange = 3},
  };
  for (const GridModuleParams& params : unusable) {
    ASSERT_TRUE(SetUpGridModule(kSize, Mode(0)));
    // A refused set-up also removes the good one made just before, so the module is off afterwards
    // rather than running on old settings.
    EXPECT_FALSE(SetUpGridModule(kSize, params));
    EXPECT_EQ(ApplyGridSuppression(frame), GridOutcome::ModuleOff);
  }

  ASSERT_TRUE(SetUpGridModule({kSize.height, kSize.width}, Mode(0)));
  DetectGridFrequencies(frame);
  EXPECT_EQ(ApplyGridSuppression(frame), GridOutcome::WrongGeometry);
  FreeGridModule();
  // Freeing twice is allowed and leaves the module off.
  FreeGridModule();
  EXPECT_EQ(ApplyGridSuppression(frame), GridOutcome::ModuleOff);
  EXPECT_EQ(frame, striped);
}

GridModuleParams ExtremeParams(Random& random) {
  // Picks one value with equal chance; a value listed twice, such as the 0 of leftMargin, comes up
  // twice as often.
  const auto pick = [&](std::initializer_list<int> values) {
    return values.begin()[random.Between(0, static_cast<int>(values.size()) - 1)];
  };
  GridModuleParams params = Mode(random.Between(-1, 20));
  params.MaxPeaks = pick({0, 2, 8});
  params.DeputyPeaks = pick({-1, 32});
  params.BorderMethod = pick({0, 1, 2, 3});
  params.RingingMethod = pick({0, 1, 2, 3, 4});
  params.leftMargin = pick({0, 0, -5, 30});
  params.LineRange = pick({0, 4, 5, 33, 128});
  params.ScratchLine = pick({0, 1, 7, 100000});
  params.MarginZone = pick({0, 3, 100000});
  params.DropRange = pick({-1, -1, 0, 100});
  params.MinRatio = pick({-1, 0});
  params.BlankUnitSize = pick({-1, 0, 2, 10000});
  params.BlankUnitCnt = pick({-1, 0, 3, 1000});
  params.LeftSlope = params.RightSlope = pick({0, 2, 10000});
  params.BufferSize = pick({0, 5, 1000});
  params.MagicNum = pick({0, 1, 13, 1000});
  params.SlopeRatio = pick({-1, 0, 1});
  return params;
}

TEST(GridModule, ExtremeSettingsStayInBoundsAndKeepTheLevel) {
  Random random;
  std::set<int> modesThatFiltered;
  for (int round = 0; round < 3000; ++round) {
    const GridModuleParams params = ExtremeParams(random);
    const Size size{random.Between(1, 64), random.Between(1, 64)};
    // Refusing extreme settings is fine; what is accepted must filter without leaving the frame or
    // shifting its mean by more than a quarter of the level.
    if (!SetUpGridModule(size, params)) continue;
    const Frame frame = Stripes(size, round % 2 ? Direction::Rows : Direction::Columns, {{0.3}});
    const Frame result = Suppressed(frame);
    ASSERT_NEAR(Mean(result), kLevel, 0.25 * kLevel) << round;
    if (result != frame) modesThatFiltered.insert(params.Branch);
  }
  // Modes -1 to 20 make 22, so each must have changed at least one frame. Otherwise the loop could
  // pass with a mode that was always refused or idle.
  EXPECT_EQ(modesThatFiltered.size(), 22U);
}

TEST(GridModule, ThreadsWithDifferentGeometriesGetTheirResultOrTheirFrameBack) {
  const Frame frames[] = {Stripes({48, 20}, Direction::Rows, {{0.3}}),
                          Stripes({16, 70}, Direction::Columns, {{0.4}})};
  // Computed before the threads start, while nothing else can replace the set-up.
  const Frame results[] = {Suppressed(Mode(14), frames[0]), Suppressed(Mode(14), frames[1])};
  RunOnThreads(2, [&](int index) {
    for (int round = 0; round < 50; ++round) {
      Frame frame = frames[index];
      EXPECT_TRUE(SetUpGridModule(frame.GetSize(), Mode(14)));
      DetectGridFrequencies(frame);
      // The other thread may replace or free the shared set-up between any two of these calls.
      // Suppression may then decline, but it must never filter with the wrong geometry or leave a
      // half-changed frame.
      const bool filtered = ApplyGridSuppression(frame) == GridOutcome::Filtered;
      EXPECT_EQ(frame, filtered ? results[index] : frames[index]);
      FreeGridModule();
    }
  });
}

}  // namespace
}  // namespace fpdcalib::test
