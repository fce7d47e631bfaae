/*
 * Checks the smoothing filter and the correction that subtracts a scaled dark deviation from a
 * light frame. The correction derives a coefficient from the model and time, then takes
 * coefficient * (dark - mean) off each pixel. Given a work frame, it first corrects the dark frame
 * in place and puts the smoothed copy into the work frame.
 */
#include "correction/tavik.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/frames.h"

namespace fpdcalib::test {
namespace {

constexpr Size kSize{5, 5};

TEST(Tavik, SmoothingEqualsTheMeanOverEachWindow) {
  for (const Size size : {Size{13, 9}, Size{1, 1}, Size{20, 2}}) {
    const Frame source = RandomFrame(size, 0, 65535);
    for (const int radius : {0, 1, 2, 4, 255}) {
      const int reach = std::max(radius, 1);
      const Frame expected = MakeImage(size, [&](int y, int x) -> int {
        // A pixel whose window does not fit in the frame keeps its value, so radius 255 changes
        // nothing here.
        if (!source.Bounds().Contains({x - reach, y - reach, x + reach, y + reach})) {
          return source(y, x);
        }
        int sum = 0;
        int count = 0;
        for (int dy = -reach; dy <= reach; ++dy) {
          for (int dx = -reach; dx <= reach; ++dx) {
            // Radius 0 still smooths, over a cross of five pixels instead of the full 3 x 3
            // square.
            if (radius == 0 && dy != 0 && dx != 0) continue;
            sum += source(y + dy, x + dx);
            ++count;
          }
        }
        return sum / count;
      });
      Frame smoothed(size);
      SmoothImageU16(smoothed, source, static_cast<uint8_t>(radius));
      EXPECT_EQ(smoothed, expected) << "radius " << radius;
    }
  }
}

TEST(Tavik, AddsTheDeviationsOfARawDarkFrameByEitherModel) {
  Frame dark(kSize, 200);
  dark(1, 1) = 190;
  dark(2, 2) = 210;
  const Frame light(kSize, 1000);
  Frame corrected(kSize);
  TavikParams params;
  params.dark = dark;

  params.model = 1;
  // Model 1 gives (A * t^B + C) * K = (3 * 2 - 2) * 0.5 = 2. The dark pixel 10 below the mean thus
  // raises the light by 20.
  params.coefficients = {.A = 3, .B = 0.5, .C = -2, .K = 0.5};
  params.t = 4;
  const TavikResult power = ApplyTavikCorrection({}, corrected, light, params);
  EXPECT_EQ(power.coefficient, 2);
  EXPECT_EQ(power.mean, 200);
  EXPECT_EQ(corrected(0, 0), 1000);
  EXPECT_EQ(corrected(1, 1), 1020);
  EXPECT_EQ(corrected(2, 2), 980);

  params.model = 0;
  // Model 0 gives (A * e^(B * t) + C * e^(D * t)) * K = (4 + 3) * 2 = 14.
  params.coefficients = {.A = 16, .B = -std::log(2) / 2, .C = 1, .D = std::log(3) / 4, .K = 2};
  EXPECT_NEAR(ApplyTavikCorrection({}, corrected, light, params).coefficient, 14, 1e-12);
}

TEST(Tavik, CorrectsAndSmoothsTheDarkFrameWhenItHasAWorkFrame) {
  const Frame offset(kSize, 300);
  const Frame gain(kSize, 2100);
  const uint16_t target[] = {1100};
  Map defects(kSize);
  defects(2, 2) = kMarked;
  Frame work(kSize);
  TavikParams params;
  params.work = work;
  params.offset = offset;
  params.gain = {target, gain.Pixels(), kSize.Area()};
  params.defects.map = defects;
  params.levels = Levels(16, 100);
  params.coefficients = {.A = 1, .K = 1};

  // One lane takes two passes, which stop at 0 in between; any other setting takes one.
  for (const auto& [lanes, level] : {std::pair{1, 50}, std::pair{0, 25}}) {
    // The call overwrites the dark frame, so each setting needs a new one. In one pass 150 becomes
    // (150 - 300) * 1000 / 2000 + 100 = 25. In two, 150 - 300 + 100 stops at 0, and (0 - 100) / 2
    // + 100 = 50.
    Frame dark(kSize, 150);
    dark(2, 2) = 9000;
    dark(0, 2) = static_cast<uint16_t>(200 + 2 * level);  // Corrected: level + 50.
    params.dark = dark;
    Frame light(kSize, 1000);
    const TavikResult result = ApplyTavikCorrection({{false, lanes}}, light, light, params);
    EXPECT_EQ(dark(2, 2), level);
    // The cross around this pixel holds one neighbour that is 50 higher, and 50 / 5 = 10. The
    // light then loses 10 - 2 = 8.
    EXPECT_EQ(work(1, 2), level + 10);
    EXPECT_EQ(result.mean, level + 2);
    EXPECT_EQ(light(1, 2), 992);
  }
}

}  // namespace
}  // namespace fpdcalib::test
