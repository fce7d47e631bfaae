#include "correction/kernels/pixel_kernels.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <functional>
#include <limits>
#include <vector>

#include "support/fake_system.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using Pixels = std::vector<uint16_t>;

/// Enough for a vector of every kernel, and a rest for its scalar loop.
constexpr size_t kLength = 19;

Pixels Flat(int value) { return Pixels(kLength, static_cast<uint16_t>(value)); }

TEST(OffsetKernel, ShiftsToTheBaseAndLimits) {
  const struct {
    int bits, base, src, offset, extra, expected;
  } cases[] = {
      {16, 100, 100, 150, 0, 50},    {16, 100, 100, 300, 0, 0},       {16, 100, 65535, 0, 0, 65535},
      {15, 100, 65535, 0, 0, 32767}, {14, 100, 65535, 0, 0, 16383},   {12, 100, 65535, 0, 0, 16383},
      {14, 20000, 0, 383, 0, 16000},  // The base is limited to full scale.
      {16, 100, 500, 200, 30, 370},  {16, 100, 500, 200, 65535, 401},  // The extra term is signed.
  };
  for (const auto& c : cases) {
    Pixels dst = Flat(1);
    SubtractOffsetU16(dst, Flat(c.src), Flat(c.offset), c.extra != 0 ? Flat(c.extra) : Pixels{},
                      Levels(c.bits, c.base));
    EXPECT_EQ(dst, Flat(c.expected)) << "case " << &c - cases;
  }
}

TEST(GainKernel, ScalesAboutTheBase) {
  const struct {
    int bits, src, gain, target, expected;
  } cases[] = {
      {16, 1100, 2100, 4100, 2100},
      {16, 9999, 100, 4100, 100},  // A pixel that does not respond.
      {14, 9999, 100, 4100, 100},
      {16, 99, 103, 101, 99},   // 100 - 1/3: the sum is truncated ...
      {14, 99, 103, 101, 100},  // ... but at 14 bits the quotient.
      {16, 0, 1100, 1093, 0},   // 0.7
      {16, 0, 101, 65535, 0},
      {16, 43723, 102, 103, 65535},  // 65534.5
      {16, 49175, 103, 104, 65533},  // 65533.3
      {16, 65535, 101, 65535, 65535},
      {14, 65535, 101, 65535, 16383},  // The product needs more than 31 bits.
      {15, 65535, 65535, 40000, 32767},
      {16, 110, 90, 120, 80},  // A gain value below the base.
  };
  for (const auto& c : cases) {
    Pixels dst = Flat(1);
    ApplyGainU16(dst, Flat(c.src), Flat(c.gain), c.target, Levels(c.bits, 100));
    EXPECT_EQ(dst, Flat(c.expected)) << "case " << &c - cases;
  }
}

TEST(GainKernel, FusedPassDoesNotLimitInBetween) {
  Pixels image = Flat(100);
  ApplyOffsetGainU16(image, image, Flat(250), Flat(2100), 1100, Levels(16, 100));
  EXPECT_EQ(image, Flat(25));  // Two passes would give 0, and then 50.
}

TEST(MultiPointGainKernel, FollowsTheSegmentOfEachPixel) {
  using enum SegmentSearch;
  const Pixels targets{2100, 3100, 7100};
  const struct {
    SegmentSearch search;
    std::vector<int> gains;
    int value, expected;
  } cases[] = {
      {ByGainValue, {1100, 3100, 4100}, 600, 1100},
      {ByGainValue, {1100, 3100, 4100}, 2100, 2600},
      {ByGainValue, {1100, 3100, 4100}, 3600, 5100},
      {ByGainValue, {1100, 3100, 4100}, 8100, 23100},
      {ByGainValue, {1100, 4100, 4100}, 5000, 100},  // Two points with one gain value.
      {ByGainValue, {1100, 500, 4100}, 600, 1100},   // The first match counts.
      {ByTarget, {1100, 3100, 4100}, 2100, 4100},
      {ByTarget, {1100, 3100, 4100}, 2103, 2601},  // 2601.5
      {ByTarget, {1100, 3100, 4100}, 7100, 19100},
      {ByTarget, {1100, 3100, 4100}, 8100, 14100},  // From the base through the last point.
  };
  for (const auto& c : cases) {
    Pixels planes;
    for (const int gain : c.gains) planes.insert(planes.end(), kLength, gain);
    Pixels image = Flat(c.value);
    ApplyMultiPointGainU16(image, {targets, planes, kLength}, c.search, Levels(16, 100));
    EXPECT_EQ(image, Flat(c.expected)) << "case " << &c - cases;
  }
}

TEST(ClipKernel, LimitsToTheLowerOfClipAndFullScale) {
  Pixels dst = Flat(1);
  ClipPixelsU16(dst, Flat(50000), 16, 40000);
  EXPECT_EQ(dst, Flat(40000));
  ClipPixelsU16(dst, dst, 14, 40000);
  EXPECT_EQ(dst, Flat(16383));
}

TEST(TavikKernel, TruncatesAndSurvivesAnyCoefficient) {
  const Pixels src{1000, 0, 16380, 1000};
  const Pixels dark{89, 99, 0, 111};
  Pixels dst(4);
  ApplyTavikKernel(dst, src, dark, 0.5, 100, 16383);
  EXPECT_EQ(dst, (Pixels{1005, 0, 16383, 994}));
  ApplyTavikKernel(dst, src, dark, std::numeric_limits<double>::infinity(), 100, 16383);
  EXPECT_EQ(dst, (Pixels{16383, 16383, 16383, 0}));
}

/// Values from the whole range, many of them at its ends and around the base.
Pixels HostilePixels(size_t count, Random& random) {
  constexpr std::pair<int, int> kRanges[] = {
      {0, 65535}, {0, 16383}, {0, 5}, {95, 105}, {65530, 65535}};
  Pixels pixels(count);
  for (uint16_t& pixel : pixels) {
    const auto [low, high] = kRanges[random.Between(0, 4)];
    pixel = static_cast<uint16_t>(random.Between(low, high));
  }
  return pixels;
}

TEST(PixelKernels, VectorFormsEqualTheScalarOnesAndNeverDivideByZero) {
  constexpr size_t kPixels = 4099;
  FakeSystem system;
  Random random;
  std::feclearexcept(FE_ALL_EXCEPT);
  for (int round = 0; round < 60; ++round) {
    const int bits = 14 + round % 3;
    const Levels levels(bits, round % 5 != 0 ? 100 : random.Between(0, 65535));
    const Pixels source = HostilePixels(kPixels, random);
    const Pixels offset = HostilePixels(kPixels, random);
    const Pixels targets = HostilePixels(2 + round % 4, random);
    const Pixels planes = HostilePixels(kPixels * targets.size(), random);
    const GainPoints points{targets, planes, kPixels};
    const std::function<void(PixelSpan)> kernels[] = {
        [&](PixelSpan p) { SubtractOffsetU16(p, p, offset, {}, levels); },
        [&](PixelSpan p) { SubtractOffsetU16(p, p, offset, planes, levels); },
        [&](PixelSpan p) { ApplyGainU16(p, p, planes, targets[0], levels); },
        [&](PixelSpan p) { ApplyOffsetGainU16(p, p, offset, planes, targets[0], levels); },
        [&](PixelSpan p) { ApplyMultiPointGainU16(p, points, SegmentSearch::ByTarget, levels); },
        [&](PixelSpan p) { ApplyMultiPointGainU16(p, points, SegmentSearch::ByGainValue, levels); },
        [&](PixelSpan p) { ClipPixelsU16(p, p, bits, targets[0]); },
    };
    for (const auto& kernel : kernels) {
      const auto run = [&](bool vectorCode) {
        system.vectorCode = vectorCode;
        Pixels pixels = source;
        kernel(pixels);
        return pixels;
      };
      ASSERT_EQ(run(true), run(false)) << "round " << round << ", kernel " << &kernel - kernels;
    }
  }
  EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0);
}

}  // namespace
}  // namespace fpdcalib::test
