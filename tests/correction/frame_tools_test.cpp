#include "correction/frame_tools.h"

#include <gtest/gtest.h>

#include "support/frames.h"

namespace fpdcalib::test {
namespace {

TEST(FrameTools, MarginsThatMeetFillEverythingAndANegativeOneNothing) {
  const std::pair<Margins, uint16_t> cases[] = {
      {{0, 2, 0, 2}, 9}, {{4, 0, 4, 0}, 9}, {{0, 0, 99, 0}, 9}, {{1, 1, -1, 1}, 1}};
  for (const auto& [margins, level] : cases) {
    Frame frame({5, 3}, 1);
    FillDummy(frame, 9, margins);
    EXPECT_EQ(frame, Frame(frame.GetSize(), level));
  }
}

TEST(FrameTools, AnExposureIsOneWholeCellAtTheThreshold) {
  const auto judge = [](Rect bright, int gridCount) {
    const Frame frame =
        MakeImage({7, 5}, [&](int y, int x) { return bright.Contains(y, x) ? 100 : 0; });
    return JudgeExposure(frame, gridCount, 100);
  };
  EXPECT_TRUE(judge({3, 2, 5, 3}, 2));
  EXPECT_FALSE(judge({4, 2, 6, 4}, 2));
  EXPECT_FALSE(judge({5, 0, 6, 4}, 5)) << "beyond the last cell";
  EXPECT_FALSE(judge({0, 0, 6, 4}, 6)) << "cells without pixels";
}

}  // namespace
}  // namespace fpdcalib::test
