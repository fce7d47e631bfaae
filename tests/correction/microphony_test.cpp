#include "correction/microphony.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "support/fake_system.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

/// A row lifted by `lift`, with even pixels `swing` below that and odd ones `swing` above.
/// The first `reversedPairs` column pairs swing the other way.
struct Stripe {
  int row;
  int swing = 8;
  int reversedPairs = 0;
  int lift = 10;
};

/// The level changes by `slope` from row to row; a fixed pattern of 0 to 2 is laid over it.
Frame StripedFrame(int width, const std::vector<Stripe>& stripes, double slope = 0.5) {
  Frame frame = MakeImage({width, 60}, [&](int y, int x) { return 1000 + slope * y + x % 3; });
  for (const Stripe& stripe : stripes) {
    for (int x = 0; x < width; ++x) {
      const bool up = (x % 2 == 1) != (x / 2 < stripe.reversedPairs);
      frame(stripe.row, x) += stripe.lift + (up ? stripe.swing : -stripe.swing);
    }
  }
  return frame;
}

int Detect(Frame frame, int referenceRow = 0, int product = 1) {
  return CMicrophony(frame.GetSize()).DetectMicrophonyRow(product, frame, referenceRow);
}

TEST(Microphony, DetectsTheClearestStripe) {
  const struct {
    const char* name;
    int width;
    std::vector<Stripe> stripes;
    int referenceRow;
    int expected;
  } cases[] = {
      {"no stripe", 1300, {}, 0, 0},
      {"one stripe", 1202, {{30}}, 0, 30},
      {"odd pixels low", 1300, {{30, -8}}, 0, 30},
      {"frame too narrow", 1200, {{30}}, 0, 0},
      {"no brighter than its neighbours", 1300, {{30, 8, 0, 0}}, 0, 0},
      {"first and last row that count", 1300, {{4}, {56}}, 0, 4},
      {"beside the reference row", 1300, {{30}}, 40, 0},
      {"clear of the reference row", 1300, {{30}}, 41, 30},
      {"reference row too small to count", 1300, {{12}}, 9, 12},
      {"most consistent wins", 1300, {{15, 8, 20}, {30, 8, 5}, {45, 12, 20}}, 0, 30},
      {"then the strongest", 1300, {{15, 8, 5}, {30, 12, 5}, {45, 8, 5}}, 0, 30},
      {"a perfect one ends the search", 1300, {{15, 12}, {45, 8}}, 0, 45},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Detect(StripedFrame(c.width, c.stripes), c.referenceRow), c.expected) << c.name;
  }
  EXPECT_EQ(Detect({}), -1);
}

TEST(Microphony, OnAFallingLevelAStripeNeedsNoiseBelowIt) {
  EXPECT_EQ(Detect(StripedFrame(1300, {{30}}, -0.5)), 0);
  const Frame noisyNextRow = StripedFrame(1300, {{30}, {31, 2, 0, 0}}, -0.5);
  EXPECT_EQ(Detect(noisyNextRow), 30);
  EXPECT_EQ(Detect(noisyNextRow, 0, 37), 0);
  EXPECT_EQ(Detect(StripedFrame(1300, {{30}, {34, 2, 0, 0}}, -0.5), 0, 37), 30);
}

TEST(Microphony, DetectionReplacesOutliersByTheMedian) {
  const std::vector<uint16_t> row = {199, 200, 969, 970, 1500, 1501};
  const std::pair<int, std::vector<uint16_t>> cases[] = {{1, {1000, 1000, 1000, 970, 1500, 1000}},
                                                         {37, {1000, 200, 969, 970, 1500, 1000}}};
  for (const auto& [product, expected] : cases) {
    Frame frame = MakeImage({6, 5}, [&](int y, int x) { return y == 2 ? row[x] : 1000; });
    EXPECT_EQ(CMicrophony(frame.GetSize()).DetectMicrophonyRow(product, frame, 0), 0);
    EXPECT_EQ(std::vector(frame.Row(2).begin(), frame.Row(2).end()), expected);
  }
}

TEST(Microphony, ReplacesOnlyPixelsThatStrayFromTheirColumn) {
  const struct {
    int row, excess, referenceRow;
    bool replaced, marked;
  } cases[] = {
      {250, 0, 0, false, false},    {250, 10, 0, false, false},   {250, 18, 0, true, false},
      {285, 18, 0, false, false},   {285, 30, 0, true, false},    {250, 100, 269, false, false},
      {250, 100, 270, true, false}, {250, 1500, 250, true, true}, {699, 100, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Frame frame({5, 700}, 1000);
    std::ranges::fill(frame.Row(c.row), 1000 + c.excess);
    Frame expected = frame;
    Map defects(frame.GetSize());
    Map expectedDefects = defects;
    if (c.marked) std::ranges::fill(expectedDefects.Row(c.row), kMarked);

    ASSERT_EQ(CMicrophony(frame.GetSize()).Apply(frame, defects, c.referenceRow),
              AuxiliaryResult::Ok);
    for (int x = 0; c.replaced && x < frame.Width(); ++x) {
      // The fit follows the stripe a little, and the dither adds up to 0.8 %.
      EXPECT_NEAR(frame(c.row, x), 1006, 7);
      expected(c.row, x) = frame(c.row, x);
    }
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(defects, expectedDefects);
  }
}

TEST(Microphony, KeepsAStepInTheImage) {
  const Frame original =
      MakeImage({4, 700}, [](int y, int) { return 1000 + y + (y >= 250 ? 300 : 0); });
  Frame frame = original;
  ASSERT_EQ(CMicrophony(frame.GetSize()).Apply(frame, {}, 0), AuxiliaryResult::Ok);
  EXPECT_EQ(frame, original);
}

TEST(Microphony, StaysInsideTinyFrames) {
  for (const int height : {1, 2, 6, 9, 11, 12, 25, 139, 141, 279}) {
    Frame frame = RandomFrame({1 + height % 5, height}, 0, 65535);
    const Frame original = frame;
    Map defects(frame.GetSize());
    const CMicrophony microphony(frame.GetSize());
    EXPECT_EQ(microphony.Apply(frame, defects, INT_MAX), AuxiliaryResult::Ok);
    EXPECT_TRUE(height > 10 || frame == original) << height;
    EXPECT_EQ(microphony.DetectMicrophonyRow(37, frame, INT_MIN), 0);
  }
}

TEST(Microphony, ReportsAThreadThatCannotStart) {
  FakeSystem system;
  system.threadsLeft = 1;
  Frame frame({8, 700}, 1000);
  EXPECT_EQ(CMicrophony(frame.GetSize()).Apply(frame, {}, 0), AuxiliaryResult::Failed);
}

}  // namespace
}  // namespace fpdcalib::test
