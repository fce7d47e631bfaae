/*
 * Follows frames through the push paths that the product, the acquisition mode and the offset mode
 * select: a template offset, a light frame paired with the dark frame after it, and a dark frame
 * kept for the light frames that follow. The tests set the host's attributes, call Start, push
 * frames in the order a detector would send them, and compare level, flags, type and result with
 * values worked out from the templates of Panel. Light and dark frames are held between pushes, so
 * the expected values often depend on what was pushed before.
 */
#include "engine/panel.h"

namespace fpdcalib::test {
namespace {

using enum ImageType;
using Requests = std::vector<RecordingHost::Request>;

constexpr uint32_t kDarkFirstProduct = 45;
constexpr uint32_t kTripleDarkProduct = 92;

// The number comes back in the host's dark frame requests; TripleDark passes an idle time in the
// same field.
ImageInfo Numbered(uint32_t frameNumber) {
  ImageInfo info = Panel::Info(Light);
  info.frameNumber = frameNumber;
  return info;
}

TEST(DefaultPath, RunsAndLogsOffsetGainDefectsAndClipping) {
  Panel panel;
  // Switching off the combined step makes offset and gain log their own lines.
  panel.Start(kOffsetGainDefect, "[else]\nCfg_EnableDoOffsetWithGain=0");
  // The marked pixel runs 1700, 800, 1500 and is then repaired to the 1100 around it; otherwise
  // the level would be kUneven.
  EXPECT_EQ(panel.Correct(panel.WithBadPixel(1500)), (Flat{1100, 0x150000}));
  EXPECT_EQ(panel.NewLog(),
            "[info] To push image.(ImageType: 0xab22, CorrectOption: 0x150000)\n"
            "[debug] To apply offset calibration.\n"
            "[debug] Applied offset calibration.\n"
            "[debug] To apply gain calibration.\n"
            "[debug] Applied gain calibration.\n"
            "[debug] To apply defect calibration.\n"
            "[debug] Applied defect calibration.\n"
            "[debug] To apply clipping calibration (15500).\n"
            "[debug] Applied clipping calibration (15500).\n"
            "[info] Push image.\n"
            "[debug] CenterAvg=1100,AvgVal=0,[32,24],(0,0,31,23)\n");
}

TEST(DefaultPath, TheFramesOwnWordDecidesOnTheDefectsAlone) {
  Panel panel;
  panel.Start(kOffsetGainDefect);
  panel.host[Attr::FrameOption] = 0;
  EXPECT_EQ(panel.Correct(1500), (Flat{1100, 0x50000}));
  EXPECT_THAT(panel.NewLog(), HasSubstr("[debug] Applied offset+gain calibration.\n"
                                        "[debug] To apply clipping"));
  // Without the defect step the pixel stays at 1500 among 1100.
  EXPECT_EQ(panel.Correct(panel.WithBadPixel(1500))->level, Flat::kUneven);
}

// A raw 20000 is 19100 after the offset and 38100 after the gain, and by default that is cut to
// the clipping value, 15500 or 13000. Method 1 looks at the raw pixel instead: 65534 passes as
// 64634, whereas 65535 becomes 13000, even where a template offset is in use.
TEST(DefaultPath, ClipsAsTheMethodSays) {
  constexpr uint32_t kOffset = CorrectOption::TemplateOffset;
  const struct {
    const char* keys;
    uint32_t option;
    uint16_t raw;
    int expected;
  } cases[] = {
      {"", kOffsetGainDefect, 20000, 15500},
      {"", CorrectOption::Gain, 20000, 13000},
      {"", kOffset, 20000, 19100},  // Only what the gain step has seen.
      {"Cfg_EnableClipping=0", kOffsetGainDefect, 20000, 38100},
      {"Cfg_ClippingMethod=1", kOffset, 65534, 64634},
      {"Cfg_ClippingMethod=1", kOffset, 65535, 13000},
      {"Cfg_ClippingMethod=1", kOffsetGainDefect, 65535, 13000},
      {"Cfg_ClippingMethod=1\nCfg_EnableClipping=0", kOffset, 65535, 64635},
      {"Cfg_ClippingMethod=2", kOffsetGainDefect, 20000, 38100},  // For pairs only.
  };
  Panel panel;
  for (const auto& c : cases) {
    panel.Start(c.option, std::string("[clipping]\n") + c.keys);
    EXPECT_EQ(panel.Correct(c.raw)->level, c.expected) << &c - cases;
  }
}

TEST(DefaultPath, AsksForTheDarkOfALightFrameAndTakesTheNextFrameForIt) {
  Panel panel;
  panel.Start(kPairedGainDefect);
  EXPECT_FALSE(panel.Correct(panel.WithBadPixel(1500), Numbered(42)));
  EXPECT_THAT(panel.NewLog(),
              HasSubstr("[info] Push image...Acquired light frame and wait for dark frame."));
  // 1500 - 1300 + 100 = 300, and the gain makes it 500. The type is that of the frame that
  // completed the pair.
  EXPECT_EQ(panel.Correct(1300, Dark), (Flat{500, 0x160000, Dark}));

  panel.host[Attr::EarlyPreview] = 1;
  // The preview cannot wait for the dark frame and subtracts the 1200 of the 2000 ms template:
  // 400, then 700.
  EXPECT_EQ(panel.Correct(1500, Numbered(43)), (Flat{700, 0x150000, PreviewInformation}));
  // Taken as the dark frame in spite of its type: 1500 - 1400 + 100 = 200, then 300.
  EXPECT_EQ(panel.Correct(1400, Light), (Flat{300, 0x160000}));
  EXPECT_EQ(panel.host.requests, (Requests{{42, RequestKind::Dark}, {43, RequestKind::Dark}}));
}

TEST(DefaultPath, ThePairSurvivesAnEarlyPreviewThatFails) {
  Panel panel;
  // Must go before Start, which loads the template. Prepare still succeeds, as no ghost correction
  // needs it.
  panel.RemoveTemplate(L"offset", L"_2000.off");
  panel.host[Attr::EarlyPreview] = 1;
  panel.Start(CorrectOption::PairedOffset);
  // The preview comes back raw with result 0, but the light frame stays held, so the next frame
  // completes the pair.
  EXPECT_EQ(panel.Correct(1500), (Flat{1500, 0, PreviewInformation, 0}));
  EXPECT_THAT(panel.NewLog(), Not(HasSubstr("[alarm]")));
  EXPECT_EQ(panel.Correct(1300), (Flat{300, 0x20000}));
}

TEST(DefaultPath, FramesOfAGainSeriesGoBackAfterTheOffset) {
  Panel panel;
  panel.Start(kOffsetGainDefect);
  ASSERT_EQ(panel->PrepareGainTemplate(), ResultCode::Ok);
  // The pixel keeps its distance of 200, so neither the gain nor the defect step has run.
  EXPECT_EQ(panel.Corrected(panel.WithBadPixel(1500)), panel.WithBadPixel(600));
  EXPECT_THAT(panel.NewLog(),
              HasSubstr("[info] Push image...Acquired frame of gain/defect template."));
}

// The attributes are set in the constructor, because they must be in place before a test calls
// Start.
class LightDarkPath : public testing::Test {
 protected:
  LightDarkPath() { panel.UseSecondPreparation(); }
  Panel panel;
};

TEST_F(LightDarkPath, PairsByTypeAndAsksForNothing) {
  panel.Start(kPairedGainDefect);
  EXPECT_FALSE(panel.Correct(9000));
  // Replaces the waiting 9000, which would have ended at the clipping value.
  EXPECT_FALSE(panel.Correct(panel.WithBadPixel(1500)));
  // A frame of type Dark neither completes the pair nor serves as its dark frame: the result below
  // is that of 1300, not of 1000.
  EXPECT_FALSE(panel.Correct(1000, Dark));
  EXPECT_EQ(panel.Correct(1300, ExposureLine), (Flat{500, 0x160000, ExposureLine}));

  panel.host[Attr::EarlyPreview] = 1;
  // Here the preview subtracts the 1000 of the plain template, not the 1200 that DefaultPath uses.
  EXPECT_EQ(panel.Correct(1500), (Flat{1100, 0x150000, PreviewInformation}));
  EXPECT_EQ(panel.Correct(1300, ExposureLine), (Flat{500, 0x160000, ExposureLine}));
  EXPECT_EQ(panel.host.requests, Requests{});
}

TEST_F(LightDarkPath, InOtherOffsetModesBothFramesGoBackWithoutAnOffset) {
  panel.Start(CorrectOption::TemplateOffset | CorrectOption::Gain);
  // The gain alone doubles what lies above 100: 1400 * 2 + 100 = 2900.
  EXPECT_EQ(panel.Correct(1500), (Flat{2900, 0x40000}));
  EXPECT_EQ(panel.Correct(1300, ExposureLine), (Flat{2500, 0x40000, ExposureLine}));
  EXPECT_THAT(panel.NewLog(), HasSubstr("[alarm] Failed to push image...Wrong offset type."));
}

TEST_F(LightDarkPath, ASeriesPairsItsFramesWithoutAnOffsetModeAndWithoutPreviews) {
  panel.host[Attr::EarlyPreview] = 1;
  for (const uint32_t option : {0U, kPairedGainDefect}) {
    panel.Start(option);
    ASSERT_EQ(panel->PrepareGainTemplate(), ResultCode::Ok);
    EXPECT_FALSE(panel.Correct(1500));
    // The offset is the whole correction, even where the option also asks for gain and defects.
    EXPECT_EQ(panel.Correct(1300, ExposureLine), (Flat{300, 0x20000, ExposureLine}));
    panel->Abort();
  }
}

TEST_F(LightDarkPath, ClipsRightAfterTheOffsetWithMethod2) {
  panel.host[Attr::EarlyPreview] = 1;
  panel.Start(kPairedGainDefect,
              "[clipping]\nCfg_ClippingMethod=2\nCfg_ClippingPostValue=5000\n"
              "[else]\nCfg_EnableDoOffsetWithGain=0");
  // The offset result is cut to 5000 before the gain, which makes 4900 * 2 + 100 = 9900. That is
  // below 15500, so the usual clipping could not have produced it.
  EXPECT_EQ(panel.Correct(20000)->level, 9900);
  EXPECT_THAT(panel.NewLog(), HasSubstr("PrevImage applied clipping calibration after offset."));
  EXPECT_EQ(panel.Correct(1300, ExposureLine)->level, 9900);
  EXPECT_THAT(panel.NewLog(), HasSubstr("FullImage applied clipping calibration after offset."));
}

TEST_F(LightDarkPath, ClipsThePairWhereItsLightFrameWasSaturatedUnlessTheWordIs0) {
  panel.Start(CorrectOption::PairedOffset, "[clipping]\nCfg_ClippingMethod=1");
  panel.Correct(panel.Halves(65535, 1500));
  EXPECT_EQ(panel.Corrected(Frame(panel.size, 1300), ExposureLine), panel.Halves(13000, 300));
  panel.host[Attr::FrameOption] = 0;
  // No new light frame was pushed: the held one is still raw and pairs again, 65535 - 1300 + 100 =
  // 64335.
  EXPECT_EQ(panel.Corrected(Frame(panel.size, 1300), ExposureLine), panel.Halves(64335, 300));
}

TEST(TripleDark, TheIdleTimeChoosesThePlaneOfAnEarlyPreview) {
  Panel panel(kTripleDarkProduct);
  // Replaces the single plane that Panel wrote, so it has to come before Start.
  WriteOffsetTemplate(panel.Template(L"offset", L".off"),
                      {Frame(panel.size, 1000), Frame(panel.size, 1100), Frame(panel.size, 1200)});
  panel.host[Attr::EarlyPreview] = 1;
  panel.Start(CorrectOption::PairedOffset);
  // The limits of 700 and 1200 ms belong to the lower plane. The levels 600, 500 and 400 stand for
  // the planes of 1000, 1100 and 1200.
  const std::pair<uint32_t, int> cases[] = {{700, 600}, {701, 500}, {1200, 500}, {1201, 400}};
  for (const auto& [idleMs, level] : cases) {
    EXPECT_EQ(panel.Correct(1500, Numbered(idleMs)), (Flat{level, 0x10000, PreviewInformation}));
  }
}

TEST(SingleDark, TheExposedRowOfAPairIsRepairedEvenInASeries) {
  Panel panel(/*productId=*/51);
  panel.host[Attr::AcquisitionMode] = AcquisitionMode::Inner;
  panel.Start(CorrectOption::PairedOffset | CorrectOption::Defect);
  // The brighter row leaves 600 in a pair that is 300 elsewhere.
  const Frame light = MakeImage(panel.size, [](int y, int) { return y == 5 ? 1800 : 1500; });
  const auto levelOfPair = [&](uint16_t line) {
    panel.Correct(light);
    return panel.Correct(1300, Panel::Info(ExposureLine, line))->level;
  };
  EXPECT_EQ(levelOfPair(5), Flat::kUneven);
  panel.host[Attr::SingleDark] = 1;
  EXPECT_EQ(levelOfPair(5), 300);
  // Without a line number there is no row to repair.
  EXPECT_EQ(levelOfPair(kNoExposureLine), Flat::kUneven);

  // Prepare(0) drops the defect template, so the repair below can't come from it.
  ASSERT_EQ(panel.Prepare(0), ResultCode::Ok);
  ASSERT_EQ(panel.Prepare(CorrectOption::PairedOffset), ResultCode::Ok);
  ASSERT_EQ(panel->PrepareGainTemplate(), ResultCode::Ok);
  EXPECT_EQ(levelOfPair(5), 300);
}

/// Both classes have such a path; the mode word chooses between them.
TEST(DarkLightPath, SubtractsTheLastDarkFromEveryLightFrame) {
  for (const uint32_t modeWord : {0U, ModeWord::Continuous}) {
    SCOPED_TRACE(modeWord);
    Panel panel(kDarkFirstProduct);
    panel.UseSecondPreparation();
    panel.host[Attr::ModeWord] = modeWord;
    panel.Start(kOffsetGainDefect, "[clipping]\nCfg_ClippingMethod=1");
    EXPECT_FALSE(panel.Correct(1300, Dark));
    EXPECT_THAT(panel.NewLog(),
                HasSubstr("[info] Push image...Acquired dark frame and wait for light frame."));
    // Not taken as a dark frame: the next result, 500, comes from 1300, where 1400 would give 300.
    EXPECT_FALSE(panel.Correct(1400, ExposureLine));
    EXPECT_EQ(panel.Correct(panel.WithBadPixel(1500)), (Flat{500, 0x150000}));
    // The same dark frame serves again, as it stays held until a newer one arrives.
    EXPECT_EQ(panel.Correct(65535), (Flat{13000, 0x150000}));

    ASSERT_EQ(panel.Prepare(CorrectOption::PairedOffset), ResultCode::Ok);
    EXPECT_EQ(panel.Correct(1500), (Flat{1500, 0}));
    EXPECT_THAT(panel.NewLog(), HasSubstr("[alarm] Failed to push image...Wrong offset type."));
    ASSERT_EQ(panel->PrepareGainTemplate(), ResultCode::Ok);
    // The dark frame has survived both Prepare calls, and in a series the paired offset mode no
    // longer matters: 1500 - 1300 + 100 = 300.
    EXPECT_EQ(panel.Correct(1500), (Flat{300, 0x10000}));
  }
}

TEST(DarkLightPath, ShowsItsDarkFramesToAHostThatAsksForDetails) {
  Panel panel(kDarkFirstProduct);
  panel.UseSecondPreparation();
  panel.host[Attr::DebugWord] = DebugWord::Details;
  panel.host[Attr::DummyTop] = 1;
  panel.Start(kOffsetGainDefect, "[else]\nCfg_EnableFillDummy=1");
  EXPECT_EQ(panel.Correct(1300, Dark), (Flat{1300, 0, Dark})) << "and fills no dummy line";
  ASSERT_EQ(panel->PrepareGainTemplate(), ResultCode::Ok);
  // A series holds its dark frames back even from such a host.
  EXPECT_FALSE(panel.Correct(1300, Dark));
}

}  // namespace
}  // namespace fpdcalib::test
