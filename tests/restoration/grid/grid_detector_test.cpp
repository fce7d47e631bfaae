/*
 * Checks how a repeating pattern is found in a frame, from the settings to the notch frequencies.
 * Settings resolved from a frame size and parameters fix the analysed area and the transform
 * lengths, and a detector built on them remembers its first pattern between frames. Stripes of
 * known frequency drive the detector, while the two peak searches run directly on small hand-made
 * spectra, where bin b of a transform of length n stands for b / n cycles per pixel.
 */
#include "restoration/grid/grid_detector.h"

#include <gtest/gtest.h>

#include <map>

#include "restoration/grid/peak_search.h"
#include "restoration/grid/stripes.h"

namespace fpdcalib::test {
namespace {

using grid::Direction;

constexpr Size kSize{120, 100};

void ExpectPattern(const grid::GridPattern& pattern, Direction direction, double frequency) {
  EXPECT_EQ(pattern.direction, direction);
  EXPECT_NEAR(pattern.notchFrequencies[0], frequency, 0.002);
}

TEST(GridDetector, FirstPatternFixesTheFrequenciesUnlessIndependent) {
  for (const int8_t mode : {0, 2}) {
    for (const bool independent : {false, true}) {
      const auto settings =
          grid::ResolveGridSettings(kSize, {.Branch = mode, .Independent = independent});
      grid::CGridDetector detector(*settings);
      // A flat frame yields no pattern and must not count as the first one, or the stripes that
      // follow could not set the frequency.
      EXPECT_EQ(detector.Detect(Frame(kSize, 12345)).direction, Direction::None);
      // Without noise, the spectrum along the stripes is exactly zero.
      ExpectPattern(detector.Detect(Stripes(kSize, Direction::Rows, {{0.2}}, 0)), Direction::Rows,
                    0.2);
      // The direction follows the new frame in both cases; only the frequency stays at the first
      // 0.2 unless the detector is independent.
      ExpectPattern(detector.Detect(Stripes(kSize, Direction::Columns, {{0.35}}, 0)),
                    Direction::Columns, independent ? 0.35 : 0.2);
    }
  }
}

TEST(GridDetector, LongFlatLinesShowNoPattern) {
  // The sum of such a line does not fit a float.
  const Size size{3001, 2};
  // 3001 * 60001 is 180063001, far above 2^24 = 16777216, up to which a float holds every integer.
  // A rounded mean would leave a residue that looks like a signal.
  const auto settings = grid::ResolveGridSettings(size, {.Branch = 2});
  grid::CGridDetector detector(*settings);
  EXPECT_EQ(detector.Detect(Frame(size, 60001)).direction, Direction::None);
}

TEST(GridDetector, LineLongerThanEveryTransformIsAnalysedAtItsCentre) {
  const Size size{400, 8};
  const auto settings = grid::ResolveGridSettings(
      size, {.Branch = 12, .rightMargin = 350, .LineRange = 64, .ScratchLine = 4});
  Frame frame = Stripes(size, Direction::Rows, {{0.125}});
  // The middle 64 of 400 columns start at (400 - 64) / 2 = 168. The right margin leaves columns 0
  // to 49 as the region, so finding 0.25 shows that the centre is that of the frame, not of the
  // region.
  const Rect centre{168, 0, 231, 7};
  CopyPixels(Stripes({64, 8}, Direction::Rows, {{0.25}}), frame.View().Sub(centre));
  ExpectPattern(grid::CGridDetector(*settings).Detect(frame), Direction::Rows, 0.25);
}

TEST(GridSettings, AreaAndTransformLengthsFollowTheMode) {
  // With a left margin of 100 the region is 2972 wide. Mode 4 centres its 1024 columns in it, from
  // 100 + (2972 - 1024) / 2 = 1074, whereas mode 13 centres them in the whole frame, from 1024.
  const Rect region{100, 0, 3071, 3071};
  const struct {
    GridModuleParams params;
    Rect area;
    int detectLength;
    int filterLength;
  } cases[] = {
      {{.Branch = 0}, region, 4096, 4096},
      {{.Branch = 3, .LineRange = 0}, region, 3136, 3136},
      {{.Branch = 3, .BorderMethod = 0, .LineRange = 0}, region, 3072, 3072},
      {{.Branch = -1}, region, 4096, 4096},
      {{.Branch = 4}, {1074, 1024, 2097, 2047}, 1024, 3136},
      {{.Branch = 4, .LineRange = 2972}, region, 2972, 3136},
      {{.Branch = 13}, {1024, 1024, 2047, 2047}, 1024, 3136},
  };
  for (auto c : cases) {
    c.params.leftMargin = 100;
    const auto settings = grid::ResolveGridSettings({3072, 3072}, c.params);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->detectionArea, c.area);
    EXPECT_EQ(settings->detectLength, c.detectLength);
    EXPECT_EQ(settings->filterLength, c.filterLength);
  }
}

struct SearchCase {
  const char* what;
  std::map<int, float> rowBins;  ///< Every other one of the 64 bins is 1, as are all column bins.
  // Expected bins in the order of the notches; empty means that no direction is reported either.
  std::vector<int> found;
};

void ExpectSearches(decltype(grid::DetectGridPeaks)* search, const GridModuleParams& params,
                    const std::vector<SearchCase>& cases) {
  for (const SearchCase& c : cases) {
    const std::vector<float> columns(64, 1);
    std::vector<float> rows = columns;
    for (const auto& [bin, value] : c.rowBins) rows[bin] = value;
    const grid::GridPattern pattern = search({rows, columns, 128}, params);
    std::vector<int> found;
    for (const float frequency : pattern.notchFrequencies) {
      // Unused notch slots are negative. Multiples of 1/128 are exact in a float, so the cast
      // gives back the bin without rounding.
      if (frequency >= 0) found.push_back(static_cast<int>(frequency * 128));
    }
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(pattern.direction, found.empty() ? Direction::None : Direction::Rows) << c.what;
  }
}

// At most two bins come back although MaxPeaks is 3. The zone around bin 30 hides 26 and 34, but
// 25 and 35, exactly MarginZone away, are still eligible.
TEST(PeakSearch, TakesTheHighestBinAndTheHighestOutsideItsZone) {
  ExpectSearches(grid::DetectGridPeaks, {.MaxPeaks = 3, .ScratchLine = 8, .MarginZone = 5},
                 {
                     {"below the search", {{7, 99}, {20, 9}, {40, 5}, {50, 4}}, {20, 40}},
                     {"tie", {{20, 9}, {40, 9}}, {20, 40}},
                     {"zone, left", {{25, 3}, {26, 8}, {30, 9}, {34, 8}}, {30, 25}},
                     {"zone, right", {{30, 9}, {35, 3}}, {30, 35}},
                     {"first bin is never second", {{8, 8}, {30, 9}, {50, 2}}, {30, 50}},
                 });
}

// The quietest unit sets the floor: with 62 and 63 raised to 2 another unit still averages 1, so a
// peak of 3 passes the ratio of 2, but with 60 to 63 raised it would need 4. Here the zone is
// lopsided, hiding 25 but not 35 beside a peak at 30. In the last case bin 8 fails as an end yet
// hides 12, bin 13 fails beside the higher 12, and 30 is the third and last candidate.
TEST(PeakSearch, BlankUnitsAcceptOnlyPeaksThatStandOut) {
  const GridModuleParams params{.MaxPeaks = 2,
                                .DeputyPeaks = 3,
                                .ScratchLine = 8,
                                .MarginZone = 5,
                                .MinRatio = 2,
                                .BlankUnitSize = 2,
                                .BlankUnitCnt = 2,
                                .LeftSlope = 2,
                                .RightSlope = 2};
  ExpectSearches(grid::DetectGridPeakByBlankUnits, params,
                 {
                     {"highest first", {{20, 3}, {30, 5}, {40, 4}}, {30, 40}},
                     {"just enough", {{20, 2}}, {20}},
                     {"too low", {{20, 1.9F}}, {}},
                     {"ends of the range", {{8, 9}, {63, 8}}, {}},
                     {"left flank", {{18, 4}, {20, 4.5F}}, {}},
                     {"right flank", {{20, 4.5F}, {22, 4}}, {}},
                     {"noise floor", {{20, 3}, {60, 2}, {61, 2}, {62, 2}, {63, 2}}, {}},
                     {"quietest unit", {{20, 3}, {62, 2}, {63, 2}}, {20}},
                     {"zone", {{25, 8}, {30, 9}, {35, 7}}, {30, 35}},
                     {"a rejected peak masks too", {{8, 9}, {12, 8}, {13, 7}, {30, 3}}, {30}},
                 });
}

}  // namespace
}  // namespace fpdcalib::test
