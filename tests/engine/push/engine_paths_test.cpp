/*
 * Drives the push paths of the engine class and the ghost correction, which removes what an
 * earlier light frame left behind. Some tests select the continuous mode word on the factory's
 * object; others install an OpenEngine, which has to happen before Start. The ghost tests push
 * pairs at chosen ticks, since the correction depends on the time since the previous light frame,
 * and mostly read its coefficients from the log. The stream test checks pixels instead, as its
 * ghost is learnt from the frames themselves.
 */
#include "engine/open_engine.h"
#include "engine/panel.h"

namespace fpdcalib::test {
namespace {

using enum ImageType;

constexpr uint32_t kJudgingProduct = 58;
constexpr uint32_t kGhostDarkProduct = 48;

/// Every set of coefficients is a constant of its own.
constexpr char kGhostIni[] = R"([ghost]
Cfg_EnableGhost=1
Cfg_GhostIntervalTime=10
Cfg_GhostA=0.125
Cfg_GhostB=0
Cfg_GhostC=0
Cfg_PostGhostA=0.25
Cfg_PostGhostB=0
Cfg_PostGhostC=0
Cfg_PostGhostK=1
Cfg_PostGhostA_7_1=0.5
Cfg_PostGhostB_7_1=0
Cfg_PostGhostC_7_1=0
Cfg_PostGhostA_7_2=0.75
Cfg_PostGhostB_7_2=0
Cfg_PostGhostC_7_2=0
)";

// The interval between two light frames is taken from this tick, in milliseconds.
ImageInfo LightAt(uint32_t tick) {
  ImageInfo info = Panel::Info(Light);
  info.timeTick = tick;
  return info;
}

/// The log of a light frame and its dark frame, in the order that `darkFirst` says.
std::string PushPairAt(Panel& panel, uint32_t tick, uint16_t dark = 1300, bool darkFirst = false) {
  // Drops older lines, so that the answer covers this pair alone.
  panel.NewLog();
  if (darkFirst) panel.Correct(dark, Dark);
  panel.Correct(5000, LightAt(tick));
  if (!darkFirst) panel.Correct(dark, Dark);
  return panel.NewLog();
}

TEST(ContinuousPath, CorrectsWithTheTemplateAndLogsAtDebugLevel) {
  Panel panel;
  panel.host[Attr::ModeWord] = ModeWord::Continuous;
  panel.Start(kOffsetGainDefect);
  // A type without a name here is corrected like a light frame and comes back unchanged.
  EXPECT_EQ(panel.Correct(panel.WithBadPixel(1500), ImageType{3}),
            (Flat{1100, 0x150000, ImageType{3}}));
  const std::string log = panel.NewLog();
  EXPECT_THAT(log, HasSubstr("[debug] To push image.(ImageType: 0x3, CorrectOption: 0x150000)"));
  EXPECT_THAT(log, testing::EndsWith("[info] Push image.\n"
                                     "[debug] CenterAvg=1100,AvgVal=0,[32,24],(0,0,31,23)\n"
                                     "[debug] Push image.\n"));
}

TEST(ContinuousPath, PairsFramesAndPreviewsThemOutsideASeries) {
  Panel panel;
  panel.host[Attr::ModeWord] = ModeWord::Continuous;
  panel.Start(kPairedGainDefect);
  ImageInfo light = Panel::Info(Light);
  light.frameNumber = 42;
  EXPECT_FALSE(panel.Correct(1500, light));
  EXPECT_EQ(panel.host.requests, std::vector({RecordingHost::Request(42, RequestKind::Dark)}));
  // Completes the pair although it is typed Light: the order decides, not the type.
  EXPECT_EQ(panel.Correct(1300), (Flat{500, 0x160000}));

  panel.host[Attr::EarlyPreview] = 1;
  // The preview uses the template of 1000, so 1500 becomes 600 and then 1100.
  EXPECT_EQ(panel.Correct(1500), (Flat{1100, 0x150000, PreviewInformation}));
  EXPECT_EQ(panel.Correct(1300, Dark), (Flat{500, 0x160000, Dark}));

  ASSERT_EQ(panel->PrepareGainTemplate(), ResultCode::Ok);
  EXPECT_FALSE(panel.Correct(1500));
  // In a series there was no preview before this, and the pair gets its offset without the gain.
  EXPECT_EQ(panel.Correct(1300, Dark), (Flat{300, 0x20000, Dark}));
}

TEST(ContinuousPath, ClipsTheRawSaturationOfTheLightFrameThatItCorrects) {
  Panel panel;
  panel.host[Attr::ModeWord] = ModeWord::Continuous;
  panel.Start(CorrectOption::TemplateOffset, "[clipping]\nCfg_ClippingMethod=1");
  EXPECT_EQ(panel.Correct(65535)->level, 13000);

  panel.Start(CorrectOption::PairedOffset, "[clipping]\nCfg_ClippingMethod=1");
  EXPECT_FALSE(panel.Correct(65535));
  // Without clipping the pair would give 65535 - 1300 + 100 = 64335.
  EXPECT_EQ(panel.Correct(1300, Dark)->level, 13000) << "the light frame saturated, not its dark";
}

TEST(EnginePath, ThePreviewModesDropInformationFramesAndSpareThePreExposure) {
  Panel panel;
  OpenEngine::InstallIn(panel);
  panel.Start(kOffsetGainDefect);
  EXPECT_TRUE(panel.Correct(1500, PreviewInformation));
  EXPECT_EQ(panel.Correct(20000, PreExposure), (Flat{15500, 0x150000, PreExposure}));
  for (const uint32_t modeWord : {ModeWord::Preview, ModeWord::PreExposurePreview}) {
    panel.host[Attr::ModeWord] = modeWord;
    EXPECT_FALSE(panel.Correct(1500, PreviewInformation));
    EXPECT_THAT(panel.NewLog(), HasSubstr("[info] Push image...Acquired frame of preview."));
  }
  // The mode word is still PreExposurePreview, the last of the loop. The frame is corrected and
  // clipped as before, but the defect bit is missing from its flags.
  EXPECT_EQ(panel.Correct(20000, PreExposure), (Flat{15500, 0x50000, PreExposure}));
  EXPECT_THAT(panel.NewLog(), HasSubstr("[info] Now frame of pre-exposure."));
}

TEST(Ghost, IsCorrectedOnlySoonAfterAnotherLightFrame) {
  Panel panel;
  panel.host[Attr::ModeWord] = ModeWord::Continuous;
  panel.Start(kPairedGainDefect, kGhostIni);
  const auto corrects = [&](uint32_t tick) {
    return PushPairAt(panel, tick).find("To apply Tavik calibration (Coeff: 0.000000).") !=
           std::string::npos;
  };
  // The first light frame has none before it. The next tick, 9000, lies past the wrap of the
  // 32-bit counter: 1000 + 9000 = 10000 ms, just within the 10 s of the ini. From there 19001 is
  // 10001 ms away, one too many.
  EXPECT_FALSE(corrects(UINT32_MAX - 999));
  EXPECT_TRUE(corrects(9000));
  EXPECT_FALSE(corrects(19001));
  panel.host[Attr::FrameOption] = 0;
  // 999 ms would be soon enough, so it is the frame's own word that prevents the correction.
  EXPECT_FALSE(corrects(20000));

  ASSERT_EQ(panel.SetSize(panel.size), ResultCode::Ok);
  ASSERT_EQ(panel.Prepare(kPairedGainDefect), ResultCode::Ok);
  // Also just 1000 ms after the last pair, but after SetSize and Prepare the earlier light frame
  // no longer counts. The pair at 22000 then has a predecessor again.
  EXPECT_FALSE(corrects(21000));
  EXPECT_TRUE(corrects(22000));
}

TEST(Ghost, IsNotCorrectedForProductsThatSendTheirOwnGhostDark) {
  Panel panel(kGhostDarkProduct);
  WriteOffsetTemplate(panel.Template(L"offset", L"_129_0.off"), {Frame(panel.size, 1000)});
  panel.host[Attr::ModeWord] = ModeWord::Continuous;
  panel.Start(kPairedGainDefect, kGhostIni);
  // Sets the earlier light frame; the second pair follows within a second, so the interval can't
  // be why nothing is corrected.
  PushPairAt(panel, 1000);
  EXPECT_THAT(PushPairAt(panel, 2000), Not(HasSubstr("Tavik")));
}

// With B and C at 0 each coefficient equals its A value, so the logged k1 tells which set was
// chosen. Gain level 7 with a delay of 1000 or 2000 takes the set ending in _7_1 or _7_2, other
// pairs the general PostGhost set, and a dark frame that comes first the plain Ghost set.
TEST(Ghost, TheReadOutChoosesTheCoefficients) {
  const struct {
    uint32_t gainLevel, delay;
    bool darkFirst;
    const char* coefficient;
  } cases[] = {{7, 1000, false, "0.500000"},
               {7, 2000, false, "0.750000"},
               {7, 3000, false, "0.250000"},
               {6, 1000, false, "0.250000"},
               {7, 1000, true, "0.125000"}};
  for (const auto& c : cases) {
    Panel panel(c.darkFirst ? 45 : kPlainProduct);
    OpenEngine::InstallIn(panel);
    panel.UseSecondPreparation();
    panel.host[Attr::GainLevel] = c.gainLevel;
    panel.host[Attr::DelayTime] = c.delay;
    panel.host[Attr::DebugWord] = DebugWord::Details;
    panel.Start(c.darkFirst ? kOffsetGainDefect : kPairedGainDefect, kGhostIni);
    const std::string first = PushPairAt(panel, 1000, 1300, c.darkFirst);
    EXPECT_EQ(first.find("(Ghost calibration not actived).") != std::string::npos, c.darkFirst);
    // t is 3500 - 1000 ms in seconds. v is the dark frame after the template offset and the gain:
    // 1300 becomes 400, then 700.
    EXPECT_THAT(PushPairAt(panel, 3500, 1300, c.darkFirst),
                HasSubstr(FormatString("Applied Tavik calibration (t=2.500000, k1=%s, v=700).",
                                       c.coefficient)));
  }
}

TEST(Ghost, TheDarkFrameGetsTheGainMethodOfTheLightFrame) {
  // 2100 lies above both points: on the line through them, or on that from the base to the last.
  for (const auto& [method, mean] : {std::pair(0, "v=2600"), std::pair(1, "v=3100")}) {
    Panel panel;
    OpenEngine::InstallIn(panel);
    WriteGainTemplate(panel.Template(L"gain", L".gn"),
                      {{Frame(panel.size, 600), 1100}, {Frame(panel.size, 1100), 1600}});
    panel.UseSecondPreparation();
    panel.host[Attr::DebugWord] = DebugWord::Details;
    panel.Start(kPairedGainDefect,
                FormatString("%s[gain]\nCfg_MethodOfMultiGain=%d", kGhostIni, method));
    // A dark level of 3000 is 2100 after the offset. The line through both points has slope 1 and
    // gives 1600 + 1000 = 2600; the one from the base has slope 1.5 and gives 100 + 2000 * 1.5 =
    // 3100.
    PushPairAt(panel, 1000, 3000);
    EXPECT_THAT(PushPairAt(panel, 2000, 3000), HasSubstr(mean));
  }
}

TEST(Ghost, AStreamLearnsItsGhostAfterTheExposureAndAsksToStop) {
  Panel panel(kJudgingProduct);
  OpenEngine::InstallIn(panel);
  panel.host[Attr::AutoStopAllowed] = 1;
  // The coefficient is a quarter of the number of frames since the ghost was learnt.
  panel.Start(kOffsetGainDefect,
              "[ghost]\nCfg_EnableGhost=1\nCfg_GhostDelayFrames=2\nCfg_GhostMethod=1\n"
              "Cfg_GhostA=0.25\nCfg_GhostB=1\nCfg_GhostC=0\nCfg_GhostK=1\n"
              "[else]\nCfg_JudgeExposureGridCnt=2");
  // The ghost frame is 500 and 100, 200 either side of 300. One frame later a quarter of that is
  // removed, 500 - 50 = 450 and 100 + 50 = 150, and two frames later a half. The next exposure
  // still loses three quarters, 4100 - 150 = 3950, and after it the ghost is forgotten, so the
  // last row equals the first.
  const struct {
    int rawLeft, left, right;
    bool autoStop;
  } stream[] = {
      {1200, 500, 100, false},   // Nothing is counted before the first exposure.
      {3000, 4100, 100, false},  // The exposure.
      {2999, 4098, 100, false}, {1400, 900, 100, true},
      {1200, 500, 100, true},  // The ghost: 200 either side of its mean.
      {1200, 450, 150, true},   {1200, 400, 200, true},
      {3000, 3950, 250, false}, {1200, 500, 100, false},
  };
  for (const auto& frame : stream) {
    SCOPED_TRACE(&frame - stream);
    EXPECT_EQ(panel.Corrected(panel.Halves(frame.rawLeft, 1000)),
              panel.Halves(frame.left, frame.right));
    EXPECT_EQ(panel.host.received.back().info.autoStop != 0, frame.autoStop);
  }
  // This is the second frame after an exposure, the place where the 1400 of the stream asked to
  // stop.
  panel.host[Attr::AutoStopAllowed] = 0;
  EXPECT_EQ(panel.PushFlat(1000)->info.autoStop, 0);
}

TEST(Ghost, TestDataShowTheLightFramesTheirIntervalAndTheScaledGhostDark) {
  Panel panel(kGhostDarkProduct);
  panel.host[Attr::ModeWord] = ModeWord::Continuous;
  panel.host[Attr::DebugWord] = DebugWord::RawAccess | DebugWord::Details;
  // The test makes the folder itself, before any data are saved.
  panel.folder.MakeFolder(Panel::InSubset(L"testghost"));
  panel.Start(CorrectOption::PairedOffset, "[else]\nCfg_EnableSaveGhostTestData=1");
  ImageInfo ghostDark = Panel::Info(GhostDark);
  ghostDark.ghostTime = 10;
  // The halves are chosen for the scaling below: one stays in range, the other overflows. The
  // frame is kept and not given back.
  EXPECT_FALSE(panel.Push(panel.Halves(1000, 30000), ghostDark));
  EXPECT_THAT(panel.NewLog(), HasSubstr("[info] Push image...Saved ghost dark frame."));
  PushPairAt(panel, 1000);

  // The numbers run on across all objects of the process.
  const std::string firstDark = *panel.folder.List(Panel::InSubset(L"testghost")).begin();
  // The first pair has saved the dark file with number n, so the second pair gets n + 1.
  const int n = std::stoi(firstDark.substr(firstDark.find('-') + 1));
  PushPairAt(panel, 3500);
  // The light frame is saved raw, before any offset. In the dark file 1000 / 0.28266 is cut to
  // 3537, and 30000 / 0.28266, about 106000, stops at 65535.
  EXPECT_EQ(panel.ReadRaw(FormatWString(L"testghost/light-%d.raw", n + 1)),
            Frame(panel.size, 5000));
  // The default coefficients give a divisor of 0.28266 at this time.
  EXPECT_EQ(panel.ReadRaw(FormatWString(L"testghost/dark-%d.raw", n + 1)),
            panel.Halves(3537, 65535));
  EXPECT_THAT(panel.folder.Read(Panel::InSubset(L"testghost/time.ini")),
              HasSubstr(FormatString("time%d~%d=2.500000", n, n + 1)));
}

}  // namespace
}  // namespace fpdcalib::test
