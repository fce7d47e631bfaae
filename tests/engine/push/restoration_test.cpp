// How the push paths use the OD_ML and the grid module.
#include "engine/panel.h"
#include "restoration/grid/stripes.h"

namespace fpdcalib::test {
namespace {

using enum ImageType;

// Part of the warning that both fixtures look for when a frame meets a module prepared for other
// dimensions. Such a frame passes unfiltered, and the warning comes once, not with each frame.
constexpr char kForeignSize[] = "module is set up for another frame size";

/// The filter takes a line of 2300 in a frame of 2000 back to that level.
class OdMlStep : public testing::Test {
 protected:
  static constexpr int kLineRow = 30;
  // The od-ml section comes last, so a test can append another of its keys. The clipping value
  // lies between the 2000 of the frame and the 2300 of the line, so clipping can be told from
  // filtering.
  static constexpr char kIni[] =
      "[clipping]\nCfg_ClippingValue=2200\n"
      "[od-ml]\nCfg_EnableOdml=1\nCfg_OdmlPT_1=5\nCfg_OdmlPT_2=5\nCfg_OdmlPT_3=5\nCfg_OdmlWK="
      "20000\n";

  static Frame Lined(Size size) {
    return MakeImage(size, [](int y, int) { return y == kLineRow ? 2300 : 2000; });
  }
  // Reads one pixel of the line, far from the side margins: about 2000 if the filter ran, 2300 if
  // nothing did, 2200 if the line was clipped.
  int LineLevel(ImageType type = Light) {
    return panel.Corrected(Lined(panel.size), type)(kLineRow, 100);
  }

  Panel panel{/*productId=*/45, {264, 64}};
};

TEST_F(OdMlStep, FiltersInsideTheMarginsAllButEarlyPreviews) {
  panel.host[Attr::DummyLeft] = 2;
  panel.host[Attr::DummyRight] = 1;
  panel.Start(0, kIni);
  const Frame back = panel.Corrected(Lined(panel.size));
  // Two dummy columns on the left and one on the right keep the line as it came; columns 2 and 262
  // are the outermost that are filtered.
  for (const int x : {0, 1, 263}) EXPECT_EQ(back(kLineRow, x), 2300);
  for (const int x : {2, 100, 262}) EXPECT_NEAR(back(kLineRow, x), 2000, 10);
  EXPECT_THAT(panel.NewLog(), HasSubstr("[info] OD_ML.\n[info] ~OD_ML.\n[info] Push image.\n"));

  EXPECT_EQ(LineLevel(PreviewInformation), 2300);
  // The frame's own option word turns the filter off without a new preparation, and the line is
  // then cut at the clipping value.
  panel.host[Attr::FrameOption] = CorrectOption::OdMlFinish;
  EXPECT_EQ(LineLevel(), 2200) << "taken for saturated";
}

TEST_F(OdMlStep, FiltersInsideTheMarginsOnceAReloadSwitchesItOn) {
  panel.host[Attr::DummyLeft] = 2;
  constexpr char kUpdate[] = "[else]\nCfg_EnableUpdateIni=1\n";
  panel.Start(0, kUpdate);
  EXPECT_EQ(LineLevel(), 2300);

  panel.folder.Write(L"calib.ini", std::string(kUpdate) + kIni);
  // With Cfg_EnableUpdateIni the switch of subset reads calib.ini again. The filter is then set up
  // by Prepare, so both calls are needed before the next frame.
  ASSERT_EQ(panel->SwitchSubset(nullptr), ResultCode::Ok);
  ASSERT_EQ(panel.Prepare(0), ResultCode::Ok);
  const Frame back = panel.Corrected(Lined(panel.size));
  for (const int x : {0, 1}) EXPECT_EQ(back(kLineRow, x), 2300);
  for (const int x : {2, 100, 263}) EXPECT_NEAR(back(kLineRow, x), 2000, 10);
}

TEST_F(OdMlStep, FiltersAKeptDarkFrameOnRequest) {
  // Makes the engine hand back a dark frame, so that there is a result to look at.
  panel.UseSecondPreparation();
  panel.host[Attr::DebugWord] = DebugWord::Details;
  panel.Start(0, kIni);
  EXPECT_EQ(LineLevel(Dark), 2300);
  // The key lands in the od-ml section, which kIni ends with.
  panel.Start(0, std::string(kIni) + "Cfg_OdmlEnableWhenDark=1");
  EXPECT_NEAR(LineLevel(Dark), 2000, 10);
  EXPECT_THAT(panel.NewLog(), HasSubstr("[info] OD_ML dark.\n[info] ~OD_ML dark.\n"));
}

TEST_F(OdMlStep, StaysOffForAFolderNmlWithTheDetailBit) {
  panel.folder.MakeFolder(L"NML");
  panel.Start(0, kIni);
  EXPECT_NEAR(LineLevel(), 2000, 10);
  // The folder alone changes nothing. The bit is set before another Prepare, after which the line
  // passes unfiltered.
  panel.host[Attr::DebugWord] = DebugWord::Details;
  ASSERT_EQ(panel.Prepare(0), ResultCode::Ok);
  EXPECT_EQ(LineLevel(), 2300);
}

TEST_F(OdMlStep, AFailedSetUpOnlyWarns) {
  // Only 64 of the 264 columns remain. The set-up fails, yet Prepare answers Ok and frames pass
  // unchanged.
  panel.host[Attr::DummyLeft] = 200;
  ASSERT_EQ(panel.Initialize(kIni), ResultCode::Ok);
  EXPECT_EQ(panel.Prepare(0), ResultCode::Ok);
  EXPECT_THAT(panel.NewLog(), HasSubstr("[warn] Failed to set up OD_ML"));
  EXPECT_EQ(panel.Corrected(Lined(panel.size)), Lined(panel.size));
}

TEST_F(OdMlStep, FramesOfAnotherSizePassWithOneWarning) {
  panel.Start(0, kIni);
  const Size larger{300, 80};
  // The new size does not set the filter up again; the later Prepare does.
  ASSERT_EQ(panel.SetSize(larger), ResultCode::Ok);
  for (const bool warns : {true, false}) {
    EXPECT_EQ(panel.Corrected(Lined(larger)), Lined(larger));
    EXPECT_EQ(panel.NewLog().find(kForeignSize) != std::string::npos, warns);
  }
  ASSERT_EQ(panel.Prepare(0), ResultCode::Ok);
  EXPECT_NEAR(panel.Corrected(Lined(larger))(kLineRow, 100), 2000, 10);

  // The module is shared by all calibration objects in the process, so ending an unrelated one
  // leaves this panel without its filter until it is prepared again.
  Panel().calibration.reset();
  EXPECT_EQ(panel.Corrected(Lined(larger)), Lined(larger)) << "any object's end frees the module";
}

class GridStep : public testing::Test {
 protected:
  static constexpr auto kRows = grid::Direction::Rows;

  /// What is left of a wave of 500 counts.
  double Remainder(ImageType type = Light) {
    // Measures what remains at the frequency of the test stripes: near 500 if the grid step did
    // not run, below 15 if it did.
    return Amplitude(panel.Corrected(striped, type), kRows, 0.44);
  }

  // Has to stay above `striped`, whose initialiser reads the panel's size.
  Panel panel{kPlainProduct, {171, 150}};
  Frame striped = Stripes(panel.size, kRows, {{0.44}});
};

TEST_F(GridStep, RunsBetweenTwoDefectPassesOnAllButEarlyPreviews) {
  panel.folder.Write(L"gr.ini", "[std]\nCfg_GrClippingValue=11000");
  ASSERT_EQ(panel.Initialize(), ResultCode::Ok);
  ASSERT_EQ(panel.Prepare(CorrectOption::DefectAndGrid), ResultCode::Ok);
  // A missing grid template only warns, and the frequency is then found in the frame itself.
  EXPECT_THAT(panel.NewLog(), HasSubstr("[warn] Failed to load grid template"));
  EXPECT_LT(Remainder(), 15);
  // The end of one defect pass followed at once by the start of another shows that the step runs
  // twice.
  EXPECT_THAT(panel.NewLog(), HasSubstr("[debug] Applied defect calibration.\n"
                                        "[debug] To apply defect calibration.\n"));
  EXPECT_GT(Remainder(PreviewInformation), 490);
  // The clipping value of gr.ini cuts 12000 to 11000. The flags name the defect step alone, so the
  // grid step has no bit in them.
  EXPECT_EQ(panel.Correct(panel.WithBadPixel(12000)), (Flat{11000, 0x100000}));
  EXPECT_EQ(panel.Correct(12000, PreviewInformation), (Flat{12000, 0, PreviewInformation}));

  ASSERT_EQ(panel.Prepare(CorrectOption::Defect), ResultCode::Ok);
  EXPECT_GT(Remainder(), 490);
}

TEST_F(GridStep, TheTemplateOfAnUnfilteredSeriesFixesTheFrequency) {
  panel.Start(CorrectOption::DefectAndGrid);
  // The series is recorded with the grid step selected, yet its stripes must reach the template
  // unfiltered, or there would be no frequency left to find.
  ASSERT_EQ(panel->PrepareGridTemplate(), ResultCode::Ok);
  panel.Push(Stripes(panel.size, kRows, {{0.3}}));
  ASSERT_EQ(panel->GenerateGridTemplate(), ResultCode::Ok);

  ASSERT_EQ(panel.Prepare(CorrectOption::DefectAndGrid), ResultCode::Ok);
  // The frame's strongest stripes are at 0.44, but the template holds 0.3, so the weaker ones are
  // removed and the stronger stay.
  const Frame back = panel.Corrected(Stripes(panel.size, kRows, {{0.3, 100}, {0.44}}));
  EXPECT_LT(Amplitude(back, kRows, 0.3), 15);
  EXPECT_GT(Amplitude(back, kRows, 0.44), 490);

  // With this key each frame is judged by itself, so 0.44 is removed although the template for 0.3
  // still exists.
  panel.folder.Write(L"gr.ini", "[std]\nCfg_GrIndependent=1");
  panel.Start(CorrectOption::DefectAndGrid);
  EXPECT_LT(Remainder(), 15);
}

TEST_F(GridStep, ATemplateOfAnotherSizeIsIgnoredAndTheFirstFrameTakesItsPlace) {
  // The file holds bare pixels without a header, and one extra column changes its length.
  const Frame wider = Stripes({panel.size.width + 1, panel.size.height}, kRows, {{0.3}});
  panel.folder.Write(Panel::InSubset(L"grid"),
                     {reinterpret_cast<const char*>(wider.Data()), wider.Bytes().size()});
  ASSERT_EQ(panel.Initialize(), ResultCode::Ok);
  ASSERT_EQ(panel.Prepare(CorrectOption::DefectAndGrid), ResultCode::Ok);
  EXPECT_THAT(panel.NewLog(), HasSubstr("[warn] Failed to load grid template"));
  EXPECT_LT(Remainder(), 15);
}

TEST_F(GridStep, MarginsThatLeaveNoRegionFailThePreparation) {
  panel.host[Attr::DummyLeft] = panel.size.width;
  ASSERT_EQ(panel.Initialize(), ResultCode::Ok);
  // Unlike a failed OD_ML set-up this fails the whole preparation: the gain is not applied either,
  // and the frame passes with flags 0.
  EXPECT_EQ(panel.Prepare(CorrectOption::DefectAndGrid | CorrectOption::Gain),
            ResultCode::NotSupported);
  EXPECT_EQ(panel.Correct(1500), (Flat{1500, 0}));
}

TEST_F(GridStep, FramesPassWithOneWarningWhileAnotherObjectHasTheModule) {
  panel.Start(CorrectOption::DefectAndGrid);
  Panel other(kPlainProduct, {200, 160});
  // The second object is prepared last and for another size, which takes the module away from the
  // first.
  other.Start(CorrectOption::DefectAndGrid);
  for (const bool warns : {true, false}) {
    EXPECT_GT(Remainder(), 490);
    EXPECT_EQ(panel.NewLog().find(kForeignSize) != std::string::npos, warns);
  }
}

}  // namespace
}  // namespace fpdcalib::test
