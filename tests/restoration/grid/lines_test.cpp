/*
 * Checks the one-dimensional steps behind grid suppression on short lines whose results can be
 * worked out by hand. Lines are extended by an edge rule, filtered and rounded back to pixels; a
 * moving mean serves as the reference against ringing; and wavelet bands split a line and rebuild
 * it. The wavelet tests build on each other, since the bands can add up to the line only if the
 * filters are orthonormal under even shifts.
 */
#include "restoration/grid/lines.h"

#include <gmock/gmock.h>

#include <numeric>

#include "restoration/grid/notch_filter.h"
#include "restoration/grid/ringing_reference.h"
#include "restoration/grid/symlets.h"
#include "restoration/grid/wavelet_band.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using grid::EdgeRule;
using testing::DoubleNear;
using testing::FloatEq;
using testing::Pointwise;
using Line = std::vector<uint16_t>;

TEST(GridLines, BordersFollowTheirRuleAndStopAtTheFarEnd) {
  // Four border pixels, the line, then two more. A border longer than the line has nothing left to
  // mirror and repeats the far pixel: mirroring without the end reads 2, 3 outwards from the 1 and
  // then stays at 3.
  const std::pair<EdgeRule, Line> cases[] = {
      {EdgeRule::Replicate, {1, 1, 1, 1, 1, 2, 3, 3, 3}},
      {EdgeRule::MirrorWithEnd, {3, 3, 2, 1, 1, 2, 3, 3, 2}},
      {EdgeRule::MirrorWithoutEnd, {3, 3, 3, 2, 1, 2, 3, 2, 1}},
  };
  for (const auto& [rule, expected] : cases) {
    Line extended(9);
    grid::ExtendLine<uint16_t, uint16_t>(Line{1, 2, 3}, 4, rule, extended);
    EXPECT_EQ(extended, expected);
  }
}

TEST(GridLines, BorderMethodChoosesTheBorderOfTheFilteredLine) {
  // Filtering a line with a border of 3 is filtering the line extended by hand without one.
  const Line line{1000, 1200, 1300, 1700, 1100, 1500, 1400, 1600};
  const std::pair<int8_t, Line> cases[] = {
      {2, {1300, 1200, 1000, 1000, 1200, 1300, 1700, 1100, 1500, 1400, 1600, 1600, 1400, 1500}},
      {3, {1700, 1300, 1200, 1000, 1200, 1300, 1700, 1100, 1500, 1400, 1600, 1400, 1500, 1100}},
      {1, {1000, 1000, 1000, 1000, 1200, 1300, 1700, 1100, 1500, 1400, 1600, 1600, 1600, 1600}},
      {-1, {1000, 1000, 1000, 1000, 1200, 1300, 1700, 1100, 1500, 1400, 1600, 1600, 1600, 1600}},
  };
  // One notch at 0.3; the negative entries are unused slots.
  const grid::GridPattern pattern{grid::Direction::Rows, {0.3F, -1, -1, -1, -1, -1}};
  const auto filtered = [&](const Line& pixels, int8_t borderMethod) {
    const GridModuleParams params{
        .BorderMethod = borderMethod, .RingingMethod = 0, .LineRange = 64, .BufferSize = 3};
    const Size size{static_cast<int>(pixels.size()), 1};
    const auto settings = grid::ResolveGridSettings(size, params);
    Frame frame = MakeImage(size, [&](int, int x) { return pixels[x]; });
    grid::CNotchFilter(*settings).SuppressGridLinesWithBorder(frame, pattern);
    return Line(frame.Pixels().begin(), frame.Pixels().end());
  };
  for (const auto& [borderMethod, extended] : cases) {
    const Line byHand = filtered(extended, 0);
    // Dropping the three border pixels on each side leaves the original eight positions. The
    // methods 1 and -1 both repeat the end pixel.
    EXPECT_EQ(filtered(line, borderMethod), Line(byHand.begin() + 3, byHand.end() - 3))
        << +borderMethod;
  }
}

TEST(GridLines, FilteredValuesAreRoundedAndLimited) {
  // Halves round up, and values outside the pixel range stop at its limits. 65534.0 already yields
  // 65535, while 65533.9 still yields 65534.
  const std::pair<float, int> cases[] = {{-1e9F, 0},        {0.49F, 0},        {0.5F, 1},
                                         {65533.9F, 65534}, {65534.0F, 65535}, {1e12F, 65535}};
  for (const auto& [value, pixel] : cases) EXPECT_EQ(grid::RoundToPixel(value), pixel) << value;
}

// The window of 4 covers two pixels before, the pixel and one after, so the third value is (100 +
// 112 + 124 + 136) / 4 = 118 for every method. The first shows the edge rule: (100 + 100 + 100 +
// 112) / 4 = 103 when the end repeats, and (124 + 112 + 100 + 112) / 4 = 112 when mirrored without
// it.
TEST(RingingReference, IsAMovingMeanWithTheEdgeRuleOfTheMethod) {
  const std::pair<int8_t, std::vector<float>> cases[] = {
      {1, {103, 109, 118, 127}},
      {2, {106, 112, 118, 124}},
      {3, {106, 109, 118, 127}},
      {4, {112, 112, 118, 124}},
  };
  for (const auto& [method, expected] : cases) {
    const GridModuleParams params{.RingingMethod = method, .MagicNum = 4, .SlopeRatio = 1.3F};
    grid::CRingingReference reference(params, 4);
    // False reports that no spike was met; the reference values are filled in all the same.
    EXPECT_FALSE(reference.Compute(Line{100, 112, 124, 136}));
    EXPECT_THAT(reference.Values(), Pointwise(FloatEq(), expected)) << +method;
  }
}

TEST(RingingReference, FollowsASpikeAndUndoesItsLiftOnBothSides) {
  const GridModuleParams params{
      .RingingMethod = 1, .MagicNum = 5, .SlopeRatio = 1.3F, .SlopeLow = 0.82F, .SlopeHigh = 1.18F};
  Line line(21, 100);
  line[10] = 600;
  std::vector<float> expected(21, 100);
  // A plain mean over 5 pixels would lift columns 8 to 12 to (4 * 100 + 600) / 5 = 200. The
  // neighbours must come back to 100, and the spike gets 400, midway between that mean and its own
  // 600.
  expected[10] = 400;
  grid::CRingingReference reference(params, 21);
  EXPECT_TRUE(reference.Compute(line));
  EXPECT_THAT(reference.Values(), Pointwise(FloatEq(), expected));
}

struct FilterBank {
  std::span<const double> low;
  std::span<const double> high;
};
constexpr FilterBank kSymlets[] = {{grid::kSym5LowPass, grid::kSym5HighPass},
                                   {grid::kSym20LowPass, grid::kSym20HighPass}};

TEST(Symlets, AreOrthonormalUnderEvenShifts) {
  const auto product = [](std::span<const double> a, std::span<const double> b, size_t shift) {
    // The sum runs over the overlap alone, as the shifted filter ends before the other does.
    return std::inner_product(a.begin() + shift, a.end(), b.begin(), 0.0);
  };
  for (const auto& [low, high] : kSymlets) {
    // Odd shifts do not matter because the analysis keeps every second coefficient.
    for (size_t shift = 0; shift < low.size(); shift += 2) {
      EXPECT_NEAR(product(low, low, shift), shift == 0 ? 1 : 0, 1e-10);
      EXPECT_NEAR(product(high, high, shift), shift == 0 ? 1 : 0, 1e-10);
      EXPECT_NEAR(product(low, high, shift), 0, 1e-10);
    }
  }
}

TEST(Symlets, TheTwoBandsAddUpToTheLine) {
  for (const FilterBank& bank : kSymlets) {
    // One even and one odd length; 40 is also the number of taps of the longer filter.
    for (const int length : {40, 101}) {
      const Frame line = RandomFrame({length, 1}, 0, 65535);
      std::vector<double> sum(length);
      for (const std::span<const double> filter : {bank.low, bank.high}) {
        grid::CWaveletBand band(filter, length);
        std::vector<double> part(length);
        // Each band gives its own share of the line at full length. Neither equals the line; their
        // sum does.
        band.Synthesise(band.Analyse(line.Row(0)), part);
        for (int i = 0; i < length; ++i) sum[i] += part[i];
      }
      EXPECT_THAT(sum, Pointwise(DoubleNear(1e-5), line.Row(0)));
    }
  }
}

TEST(Symlets, AnalysisTakesOddPhasesOfTheMirroredLine) {
  Line impulse(10);
  impulse[0] = 1;
  // The impulse is x[0] and x[-1], so coefficient j is filter[2j + 1] + filter[2j + 2].
  const auto& f = grid::kSym5LowPass;
  // The filter has ten taps, so the second term for j = 4 would be f[10] and drops out. The
  // remaining coefficients no longer reach the impulse.
  const double expected[] = {f[1] + f[2], f[3] + f[4], f[5] + f[6], f[7] + f[8], f[9], 0, 0, 0, 0};
  grid::CWaveletBand band(f, 10);
  EXPECT_THAT(band.Analyse<uint16_t>(impulse), Pointwise(DoubleNear(1e-15), expected));
}

}  // namespace
}  // namespace fpdcalib::test
