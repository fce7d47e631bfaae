#include "correction/generation/lag_template.h"

#include <gmock/gmock.h>

#include <array>

#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

/// Ten frames of two blocks, with the exposure lines 30, 55, ..., 255.
std::array<ExpLineGainFrame, kLagFrameCount> FramesOf(const auto& pixel) {
  std::array<ExpLineGainFrame, kLagFrameCount> frames;
  for (int k = 0; k < kLagFrameCount; ++k) {
    const int line = 30 + 25 * k;
    frames[k] = {line, k, MakeImage({2 * kLagBlockWidth, 300}, [&](int y, int x) {
                   return pixel(y, x, line);
                 })};
  }
  return frames;
}

TEST(LagTemplateArithmetic, NormalisedStepsSaturateInsteadOfWrapping) {
  // Below its line each frame is at 7100, and its successor still at 1100 there: normalised, that
  // is 7000 x 10000 / 1000 + 100 = 70100, which saturates at 65535. Above the line both give 10100.
  const auto frames = FramesOf([](int y, int, int line) { return y < line ? 1100 : 7100; });
  const Image<double> table = FitLagTable(frames, {.base = 100, .reference = 10100}, 1.0);
  ASSERT_EQ(table.GetSize(), (Size{2, 300}));
  for (const double coefficient : table.Pixels()) {
    ASSERT_NEAR(coefficient, 10100.0 / 65535.0 - 1, 1e-9);
  }
}

TEST(LagTemplateArithmetic, SeamRepairSaturatesInsteadOfWrapping) {
  // Identical frames have no step, so that the seams keep the rows as they are until they are
  // levelled: rows 54 and 104 lie just above the lines of the second and fourth frame.
  const auto frames = FramesOf([](int y, int x, int) {
    if (y == 54) return x == 0 ? 65000 : 0;
    if (y == 104) return x == 0 ? 0 : 65000;
    return 1000;
  });
  const Frame flat = ComposeFlatFrame(frames, {.base = 0, .reference = 1000}, {});
  // Row 54 has the mean 65000 / 256 = 253.90625 and is raised by 1000 - 253.90625.
  EXPECT_THAT(flat.Row(54).first(3), ElementsAre(65535, 746, 746));
  // Row 104 has the mean 255 x 65000 / 256 = 64746.09375 and is lowered by 63746.09375.
  EXPECT_THAT(flat.Row(104).first(3), ElementsAre(0, 1253, 1253));
  EXPECT_THAT(flat.Row(20), Each(1000));
}

}  // namespace
}  // namespace fpdcalib::test
