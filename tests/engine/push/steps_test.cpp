// The steps that run outside the push paths.
#include "engine/open_engine.h"
#include "engine/panel.h"

namespace fpdcalib::test {
namespace {

using enum ResultCode;

// Follows the states in order: WrongState before Initialize, then a missing template before
// Prepare, then success. The -1 stands for no exposure line.
TEST(ApplyDefectCalibration, BorrowsTheTemplateWhenNoneIsLoaded) {
  Panel panel;
  Frame frame = panel.WithBadPixel(1500);
  EXPECT_EQ(panel->ApplyDefectCalibration(frame.Data(), -1), WrongState);
  ASSERT_EQ(panel.Initialize(), Ok);
  EXPECT_EQ(panel->ApplyDefectCalibration(frame.Data(), -1), TemplatesNotSelected);
  EXPECT_THAT(panel.NewLog(),
              HasSubstr("[warn] Failed to load defect template and apply defect calibration."));

  // With option 0 the template is loaded for this one call. The flags of the next frame show that
  // it was not kept: they are 0, although the frame's own word asks for Defect.
  for (const uint32_t option : {0U, CorrectOption::Defect}) {
    ASSERT_EQ(panel.Prepare(option), Ok);
    frame = panel.WithBadPixel(1500);
    EXPECT_EQ(panel->ApplyDefectCalibration(frame.Data(), -1), Ok);
    EXPECT_EQ(frame, Frame(panel.size, 1500));
    panel.host[Attr::FrameOption] = CorrectOption::Defect;
    EXPECT_EQ(panel.Correct(1500), (Flat{1500, option}));
  }
}

TEST(ApplyDefectCalibration, LevelsTheExposureLineBeforeAnyFrameWasPushed) {
  Panel panel;
  panel.Start(CorrectOption::Defect);
  // Row 5 is passed as the line with no frame pushed before, so the step cannot lean on the record
  // of an earlier one.
  Frame frame = MakeImage(panel.size, [](int y, int) { return y == 5 ? 2000 : 1000; });
  EXPECT_EQ(panel->ApplyDefectCalibration(frame.Data(), 5), Ok);
  EXPECT_EQ(frame(5, 9), 1000);
}

TEST(Microphony, TakesAStripeOutOfTheRawFrame) {
  constexpr int kStripeRow = 140;
  Panel panel(kPlainProduct, {1202, 280});
  OpenEngine& engine = OpenEngine::InstallIn(panel);
  // A small step below the stripe and a pattern along x give the filter detail that it must leave
  // alone.
  const Frame clean =
      MakeImage(panel.size, [](int y, int x) { return 2000 + (y > kStripeRow ? 1 : 0) + x % 3; });
  Frame frame = clean;
  // The stripe adds 400 on average, 8 less in even columns and 8 more in odd ones.
  for (int x = 0; x < frame.Width(); ++x) frame(kStripeRow, x) += x % 2 == 0 ? 392 : 408;

  // Neither no template nor the offset alone is enough; the step succeeds below with offset, gain
  // and defect selected.
  for (const uint32_t lacking : {0U, CorrectOption::TemplateOffset}) {
    panel.Start(lacking);
    EXPECT_EQ(engine.ApplyMicrophonyCalibration(frame, {}, 0), InternalError);
    EXPECT_THAT(panel.NewLog(), HasSubstr("[warn] Failed to apply microphony calibration."));
  }

  panel.Start(kOffsetGainDefect);
  Frame unstriped = clean;
  EXPECT_EQ(engine.ApplyMicrophonyCalibration(unstriped, {}, 0), Ok);
  // A frame without a stripe has to come back pixel for pixel.
  EXPECT_EQ(unstriped, clean);
  EXPECT_EQ(engine.ApplyMicrophonyCalibration(frame, {}, 0), Ok);
  // The fit that replaces the stripe follows it a little.
  EXPECT_NEAR(frame(kStripeRow, 600), clean(kStripeRow, 600), 80);
  EXPECT_EQ(frame(10, 600), clean(10, 600));
}

TEST(ReloadDefectConfig, ReadsTheDefectKeysAloneOverTheirDefaults) {
  Panel panel;
  OpenEngine& engine = OpenEngine::InstallIn(panel);
  panel.host[Attr::DummyTop] = 3;
  panel.Start(0, "[else]\nCfg_EnableUpdateIni=1\n[defect]\nCfg_DefectMethod=1");
  // The new file drops Cfg_DefectMethod and changes an offset key. The first must fall back to its
  // default instead of keeping 1, and the second must not be read at all.
  panel.folder.Write(L"calib.ini", "[offset]\nCfg_Base=5\n[defect]\nCfg_DoseCount=2");
  ASSERT_EQ(engine.ReloadDefectConfig(false), Ok);
  EXPECT_EQ(engine.config_.defectGenConfig, DefectGenConfig{.Cfg_DoseCount = 2});
  EXPECT_EQ(engine.config_.Cfg_Base, 100);
  // The layouts are worked out again with the reload, and the three dummy rows at the top are
  // taken off the margin of 10.
  EXPECT_EQ(engine.defectFind_.layouts[kWeakCut6Layout].dummyLine.top, 10 - 3);

  // An open grid series blocks the reload.
  ASSERT_EQ(panel->PrepareGridTemplate(), Ok);
  EXPECT_EQ(engine.ReloadDefectConfig(false), WrongState);
}

// These calls need no engine object. CheckTwoPointers accepts its arguments only if both are set,
// and `object` merely lends an address.
TEST(SpareSteps, Answer) {
  const int object = 0;
  EXPECT_EQ(OpenEngine::CheckTwoPointers(&object, &object), Ok);
  EXPECT_EQ(OpenEngine::CheckTwoPointers(&object, nullptr), InvalidArgument);
  EXPECT_EQ(OpenEngine::CheckTwoPointers(nullptr, &object), InvalidArgument);
  EXPECT_TRUE(OpenEngine::WaitGainFileSaved());
  EXPECT_NO_THROW(OpenEngine::BenchmarkThreads());
}

}  // namespace
}  // namespace fpdcalib::test
