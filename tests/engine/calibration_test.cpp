/*
 * Runs one calibration from end to end: dark frames make the offset template, an exposure
 * corrected with it makes the gain template, and a weaker exposure through both must come out
 * flat. Each Prepare switches on only templates that have been generated by then.
 */
#include <gmock/gmock.h>

#include "support/detector.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using ::testing::Each;

TEST(Calibration, FlattensAPanelWithTheTemplatesOfItsOwnSeries) {
  Detector detector(48, {16, 8});
  const auto expose = [&](int dose) {
    return MakeImage(detector.size, [=](int y, int x) { return 1000 + y + dose * (x + 8); });
  };
  detector.host[Attr::ModeWord] = ModeWord::Continuous;
  ASSERT_EQ(detector.Initialize("[gain]\nCfg_FixedGainReferenceVal=4100"), ResultCode::Ok);

  ASSERT_EQ(detector.Prepare(0), ResultCode::Ok);
  ASSERT_EQ(detector->PreparePreOffsetTemplate(), ResultCode::Ok);
  for (int frame = 0; frame < 4; ++frame) detector.Push(expose(0), ImageType::Dark);
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);

  ASSERT_EQ(detector.Prepare(CorrectOption::TemplateOffset), ResultCode::Ok);
  ASSERT_EQ(detector->PrepareGainTemplate(), ResultCode::Ok);
  detector.Push(expose(400));
  ASSERT_EQ(detector->SelectGainFrame(0, 0), ResultCode::Ok);
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

  ASSERT_EQ(detector.Prepare(CorrectOption::TemplateOffset | CorrectOption::Gain), ResultCode::Ok);
  const auto corrected = detector.Push(expose(100));
  ASSERT_TRUE(corrected);
  EXPECT_EQ(corrected->result, 1);
  // The term 1000 + y cancels, and dose 100 is a quarter of the 400 behind the gain template:
  // above the base of 100, (4100 - 100) / 4 = 1000 remains.
  EXPECT_THAT(corrected->pixels, Each(100 + 4000 / 4));
}

}  // namespace
}  // namespace fpdcalib::test
