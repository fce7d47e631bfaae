/*
 * Tests the filter module through its set-up, frame and free functions. The module keeps one state
 * for the whole process: a set-up fixes the size and parameters, and later frames must match that
 * size or are refused. The cases cover the quality of the result, views into larger images, the
 * limits of a set-up, calls from several threads and use during program exit.
 */
#include "restoration/odml/odml_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "base/parallel.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

constexpr OdMlParams kBothStages{
    .EnableP = true, .EnableW = true, .IsFirstP = true, .IsDual = true};

/// The smallest size that the default windows fit.
constexpr Size kSmallest{256, 32};

// The module outlives a test, so it is freed after each one; otherwise a later test could find it
// still set up.
class OdMlModule : public testing::Test {
  void TearDown() override { FreeOdMlModule(); }
};

TEST_F(OdMlModule, RemovesPlantedLinesAndRowNoise) {
  const Size size{512, 256};
  Random random;
  const Frame truth = MakeImage(size, [&](int, int x) { return 2000 + x + random.Noise(10); });
  double offset = 0;
  Frame frame = MakeImage(size, [&](int y, int x) {
    // The offset is drawn at the first column and kept for the rest of the row, which needs
    // MakeImage to go row by row from the left.
    if (x == 0) offset = random.Noise(6) + (y == 60 ? 300 : y == 180 ? -150 : 0);
    return std::round(truth(y, x) + offset);
  });
  OdMlParams params = kBothStages;
  params.PT = {5, 5, 5};
  params.WK = 20000;
  ASSERT_EQ(SetUpOdMlModule(size, params), OdMlSetUpResult::Ready);
  ASSERT_EQ(ProcessOdMlFrame(frame, false), OdMlFrameResult::Filtered);

  // The mean error of a row, in which the noise of single pixels largely cancels and a leftover
  // offset remains.
  const auto rowError = [&](int y) {
    double sum = 0;
    for (int x = 0; x < size.width; ++x) sum += frame(y, x) - truth(y, x);
    return sum / size.width;
  };
  EXPECT_NEAR(rowError(60), 0, 3);
  EXPECT_NEAR(rowError(180), 0, 3);
  double squares = 0;
  for (int y = 0; y < size.height; ++y) squares += rowError(y) * rowError(y);
  EXPECT_LT(std::sqrt(squares / size.height), 2);
}

TEST_F(OdMlModule, FiltersPartOfALargerImageLikeAFrameOfItsOwn) {
  OdMlParams params = kBothStages;
  params.Pro = {1050, 1060};
  params.PG = {64, 64, 64};
  ASSERT_EQ(SetUpOdMlModule(kSmallest, params), OdMlSetUpResult::Ready);
  Frame image = RandomFrame({kSmallest.width + 5, kSmallest.height + 3}, 1000, 1100);
  const Rect inner = InnerRect(image.GetSize(), {2, 1, 3, 2});
  // Four clipped pixels follow one another only if the end of one row of the part is joined to the
  // start of the next. The columns of the larger image that lie between them must not count.
  image(5, inner.right - 1) = image(5, inner.right) = image(6, 2) = image(6, 3) = 1060;

  Frame own(image.View().Sub(inner));
  ProcessOdMlFrame(own, true);
  // Input values go above 1060, so this shows that the clip value was found and applied.
  EXPECT_EQ(std::ranges::max(own.Pixels()), 1060);
  // Starts from the unfiltered image, so the comparison also catches writes outside the part.
  Frame expected = image;
  CopyPixels(own, expected.View().Sub(inner));

  ProcessOdMlFrame(image.View().Sub(inner), true);
  EXPECT_EQ(image, expected);
}

TEST_F(OdMlModule, LeavesFramesAloneWhenOffOrSetUpForAnotherSize) {
  const Frame input = RandomFrame(kSmallest, 0, 100);
  Frame frame = input;
  EXPECT_EQ(ProcessOdMlFrame(frame, true), OdMlFrameResult::ModuleOff);
  SetUpOdMlModule({256, 33}, kBothStages);
  EXPECT_EQ(ProcessOdMlFrame(frame, true), OdMlFrameResult::WrongGeometry);
  SetUpOdMlModule(kSmallest, kBothStages);
  // A refused set-up must switch the module off and not leave the earlier one in force.
  SetUpOdMlModule({8, 8}, kBothStages);
  EXPECT_EQ(ProcessOdMlFrame(frame, true), OdMlFrameResult::ModuleOff);
  SetUpOdMlModule(kSmallest, kBothStages);
  FreeOdMlModule();
  EXPECT_EQ(ProcessOdMlFrame(frame, true), OdMlFrameResult::ModuleOff);
  EXPECT_EQ(frame, input);
}

// The limits follow from the windows. By default, 128 places on every second column need 256
// columns, and a vertical radius of 16 needs 32 rows. A radius of 90 gives 181 pixels, and 91
// gives 183. A bad WPK passes with WP = 2, as no mask is then computed.
TEST_F(OdMlModule, RefusesOnlySettingsThatCannotRun) {
  using enum OdMlSetUpResult;
  const struct {
    const char* name;
    Size size;
    OdMlParams params;
    OdMlSetUpResult expected;
  } cases[] = {
      {"exact reach", kSmallest, kBothStages, Ready},
      {"exact reach, odd width", {257, 33}, kBothStages, Ready},
      {"a column short", {255, 32}, kBothStages, FrameTooSmall},
      {"a row short", {256, 31}, kBothStages, FrameTooSmall},
      {"no pixels", {0, 32}, {}, FrameTooSmall},
      {"lattice of one column",
       {3, 8},
       {.EnableP = true, .IsDual = true, .PF = {1, 1, 1}},
       FrameTooSmall},
      {"181 x 181 pixels", {400, 200}, {.EnableW = true, .WA = 90, .WB = 90}, Ready},
      {"181 x 183 pixels", {400, 200}, {.EnableW = true, .WA = 90, .WB = 91}, WindowTooLarge},
      {"PK", kSmallest, {.EnableP = true, .PK = {0, 0, 0, 0x8000'0000}}, NegativeEps},
      {"WL", kSmallest, {.EnableW = true, .WL = -1}, NegativeEps},
      {"WPK", kSmallest, {.EnableW = true, .WPK = -1}, NegativeEps},
      {"WPK without masks", kSmallest, {.EnableW = true, .WP = 2, .WPK = -1}, Ready},
  };
  for (const auto& c : cases) EXPECT_EQ(SetUpOdMlModule(c.size, c.params), c.expected) << c.name;
}

// Another caller may free the module or set it up for its own size between two calls, so the
// results are not checked. A flat frame must come out unchanged whether it was filtered or
// refused.
TEST_F(OdMlModule, CallersOnSeveralThreadsTakeTurns) {
  RunOnThreads(3, [](int caller) {
    const Size size{kSmallest.width + 2 * caller, kSmallest.height};
    const Frame flat(size, 1000);
    for (int round = 0; round < 5; ++round) {
      Frame frame = flat;
      SetUpOdMlModule(size, kBothStages);
      ProcessOdMlFrame(frame, true);
      EXPECT_EQ(frame, flat);
      if (round % 3 == 0) FreeOdMlModule();
    }
  });
}

// Built before the module's state is first used, so destroyed after any statics of the module.
struct LateUser {
  // Stays false in the parent process, whose normal exit must not be cut short by the destructor.
  bool armed = false;
  ~LateUser() {
    if (!armed) return;
    Frame frame(kSmallest);
    const bool filtered = ProcessOdMlFrame(frame, false) == OdMlFrameResult::Filtered;
    FreeOdMlModule();
    // Ends the process at once, since std::exit is already running. The code 7 differs from the 0
    // passed to std::exit, so the test can tell that this point was reached.
    std::_Exit(filtered ? 7 : 1);
  }
} lateUser;

TEST(OdMlModuleDeathTest, OutlivesTheStaticObjectsOfTheHost) {
  // Starts the test program afresh for the child, which so does not inherit the threads or module
  // state of earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto leave = [] {
    SetUpOdMlModule(kSmallest, kBothStages);
    lateUser.armed = true;
    std::exit(0);
  };
  EXPECT_EXIT(leave(), testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace fpdcalib::test
