/*
 * Checks how light, dark and exposure-line frames are corrected while the panel acquires in
 * exposure-line mode. LinePanel sets that mode and writes an offset template; the tests then load
 * options with Start or Prepare and compare pushed frames with worked values. Two rules give most
 * expected levels: an offset turns v into v - reference + 100, and the gain turns v into 2 x (v -
 * 50). Tests on frame pairs push a dark, a light and an exposure-line frame in that order, because
 * the last result draws on the two before it.
 */
#include "engine/panel.h"

namespace fpdcalib::test {
namespace {

using enum ImageType;

/// Its gate bands have 68 rows.
constexpr uint32_t kLowBandProduct = 111;

class LinePanel : public Panel {
 public:
  explicit LinePanel(uint32_t subMode, Size frameSize = {32, 24})
      : Panel(kLowBandProduct, frameSize) {
    host[Attr::AcquisitionMode] = AcquisitionMode::ExposureLine;
    host[Attr::ExpLineSubMode] = subMode;
    // Written before any Start, so that a preparation with TemplateOffset finds a template.
    WriteOffsetTemplate(Template(L"offset", L"_freesync.off"), {Frame(size, 1000)});
  }

  /// Flat at 1000, but for `row`.
  Frame WithBrightRow(int row) const {
    return MakeImage(size, [=](int y, int) { return y == row ? 2000 : 1000; });
  }
};

ImageInfo Exposed(uint16_t line, uint8_t status = 0) {
  ImageInfo info = Panel::Info(Light, line);
  info.exposureStatus = status;
  return info;
}

TEST(ExpLinePath, TheOffsetModeDecidesWhatBecomesOfEachType) {
  LinePanel panel(ExpLineSubMode::Lag);
  panel.Start(CorrectOption::DetectorPostOffset | CorrectOption::Gain);
  // Neither of these two frames comes back, and neither changes the next one: 1500 gives 2 x (1500
  // - 50) = 2900.
  EXPECT_FALSE(panel.Correct(1200, Dark));
  EXPECT_FALSE(panel.Correct(1500, PreExposure));
  EXPECT_EQ(panel.Correct(1500), (Flat{2900, 0x40002}));
  EXPECT_EQ(panel.Correct(1500, ExposureLine), (Flat{2900, 0x40002, ExposureLine}));

  // The template only has to exist.
  ASSERT_EQ(panel.Prepare(CorrectOption::TemplateOffset | CorrectOption::Gain), ResultCode::Ok);
  // Nothing is subtracted here. Taking off the template's 1000 would give 600 and then 1100
  // instead of 2900.
  EXPECT_EQ(panel.Correct(1500), (Flat{2900, 0x50000}));
  EXPECT_FALSE(panel.Correct(1500, ExposureLine));

  ASSERT_EQ(panel.Prepare(CorrectOption::PairedOffset | CorrectOption::Gain), ResultCode::Ok);
  // The light frame is held back until its exposure-line frame arrives and serves as its offset:
  // 1500 - 1300 + 100 = 300, and 2 x (300 - 50) = 500.
  EXPECT_FALSE(panel.Correct(1500));
  EXPECT_EQ(panel.Correct(1300, ExposureLine), (Flat{500, 0x60000}));
  panel.host[Attr::EarlyPreview] = 1;
  // The dark frame now allows a preview at once: 1500 - 1200 + 100 = 400 gives 700. The
  // exposure-line frame still gives the final image from the same light frame: 1500 - 1400 + 100 =
  // 200 gives 300.
  panel.Correct(1200, Dark);
  EXPECT_EQ(panel.Correct(1500), (Flat{700, 0x50000, PreviewInformation}));
  EXPECT_EQ(panel.Correct(1400, ExposureLine), (Flat{300, 0x60000}));
  EXPECT_THAT(panel.host.requests, testing::IsEmpty());
}

TEST(ExpLinePath, TheDefectStepLevelsTheExposedRowIfThereIsOne) {
  const struct {
    uint32_t subMode;
    ImageInfo info;
    bool levelled;
  } cases[] = {
      {0, Exposed(15), true},
      {0, Exposed(kNoExposureLine), false},  // Although 65535 % 30 is 15.
      {0, Panel::Info(ExposureLine, 15), false},
      {ExpLineSubMode::Defect, Exposed(15), false},
  };
  for (const auto& c : cases) {
    // With 30 rows, the marker for no line would land on the bright row if it were reduced by the
    // height, so that case fails unless the marker is tested first.
    LinePanel panel(c.subMode, {32, 30});
    panel.Start(CorrectOption::Defect);
    EXPECT_EQ(panel.Corrected(panel.WithBrightRow(15), c.info)(15, 9), c.levelled ? 1000 : 2000)
        << &c - cases;
  }
}

TEST(ExpLinePath, DynamicFramesOfASeriesHaveTheirRowRepairedInEveryBand) {
  LinePanel panel(ExpLineSubMode::DynamicBands, {16, 136});
  panel.host[Attr::DebugWord] = DebugWord::Details;
  panel.Start(CorrectOption::DetectorPreOffset);
  ASSERT_EQ(panel->PrepareGainTemplate(), ResultCode::Ok);
  // The flags stay at 0x1 although the row is repaired, since Defect is not among the options.
  EXPECT_EQ(panel.Correct(panel.WithBrightRow(68 + 10), Exposed(10, ExposureStatus::WholeRows)),
            (Flat{1000, 0x1}));
  EXPECT_THAT(panel.NewLog(), HasSubstr("To apply defect calibration(ExpLine:10,ExpStatus:4)."));
  EXPECT_EQ(panel.Correct(1000, Exposed(68, ExposureStatus::WholeRows)), (Flat{1000, 0x1}))
      << "no row to mark";
}

TEST(ExpLinePath, RaisesTheRowsBehindTheLineOfRawDynamicFrames) {
  LinePanel panel(ExpLineSubMode::DynamicBands);
  panel.host[Attr::GateBandHeight] = 4;
  panel.Start(0, "[else]\nCfg_FsyncLag=0.8");
  const Frame flat(panel.size, 1000);
  EXPECT_EQ(panel.Corrected(flat, Exposed(3)),
            MakeImage(panel.size, [](int y, int) { return y % 4 == 3 ? 1720 : 1000; }));

  // Half-rows 6 and 7 of 8 get 6/8 and 5/8 of the factor; half-row 4 gets 0.1 % for its status.
  panel.host[Attr::ExpLineSubMode] = ExpLineSubMode::DynamicInterleaved;
  for (const uint8_t status : {ExposureStatus::HalfRows, ExposureStatus::SingleRow}) {
    const int band[8] = {1000, 1000, 1000, 1000, status == 3 ? 1001 : 1000, 1000, 1600, 1500};
    EXPECT_EQ(panel.Corrected(flat, Exposed(5, status)),
              MakeImage(panel.size, [&](int y, int x) { return band[y % 4 * 2 + x % 2]; }));
  }

  EXPECT_EQ(panel.Corrected(flat, Panel::Info(ExposureLine, 5)), flat);
  // A detector offset in the frame's own option word is enough to switch the raising off, without
  // a new preparation.
  panel.host[Attr::FrameOption] = CorrectOption::DetectorPreOffset;
  EXPECT_EQ(panel.Corrected(flat, Exposed(5)), flat);
}

TEST(ExpLinePath, TakesOutTheDriftBetweenTwoDarkFramesWhenTheFrameHasACoefficient) {
  LinePanel panel(0);
  // Against the dark frame of 1000, the left half of the last frame has drifted by 200 and the
  // right half by 0.
  const auto pair = [&](bool hasCoefficient) {
    ImageInfo info = Panel::Info(ExposureLine);
    info.hasTavikCoefficient = hasCoefficient ? 1 : 0;
    info.tavikCoefficient = 0.5;
    panel.Correct(1000, Dark);
    panel.Correct(1500);
    return panel.Corrected(panel.Halves(1200, 1000), info);
  };
  panel.Start(kPairedGainDefect);
  // Without the ghost switch the coefficient has no effect: the halves are 1500 - 1200 + 100 = 400
  // and 1500 - 1000 + 100 = 600, which the gain makes 700 and 1100.
  EXPECT_EQ(pair(true), panel.Halves(700, 1100));

  // After the gain the drift lies 200 either side of its mean.
  panel.Start(kPairedGainDefect, "[ghost]\nCfg_EnableGhost=1");
  // The gain doubles the drift to 400 and 0, with a mean of 200. Half of the distance from that
  // mean is 100, so 700 falls to 600 and 1100 rises to 1200.
  EXPECT_EQ(pair(true), panel.Halves(600, 1200));
  // 0x160000 stands for the paired offset, the gain and the defect step; the drift step adds
  // 0x200000.
  EXPECT_EQ(uint32_t{panel.host.received.back().info.correctionFlags}, 0x360000);
  EXPECT_THAT(panel.NewLog(), HasSubstr("[debug] To apply Tavik calibration (Coeff: 0.500000)."));
  EXPECT_EQ(pair(false), panel.Halves(700, 1100));
}

class LagStep : public testing::Test {
 protected:
  LagStep() {
    // The integration lasts for three read-outs, so the factor is k, or 1 - k after the exposure.
    panel.host[Attr::IntegrationTime] = 35;
    panel.host[Attr::DelayTime] = 4;
    // These give the factors 0.5 for DetectorPreOffset and 1 - 0.75 = 0.25 for DetectorPostOffset.
    panel.Start(CorrectOption::Gain | CorrectOption::DetectorPreOffset,
                "[else]\nCfg_LagThresholdPre=0.5\nCfg_LagThresholdPost=0.75");
  }

  // Two ratio columns share the 256 pixels of a row, 128 each. Only row 3 gets ratios, which is
  // the line most tests push; a smaller `rows` makes a template that lacks the later lines.
  void WriteLagTemplate(int rows) {
    Image<double> ratios({2, rows});
    ratios(3, 0) = 0.125;
    ratios(3, 1) = 0.25;
    CLagTemplateFile file;
    RequireOk(file.SetData(panel.size, {ratios.Bytes()}));
    RequireOk(file.Save(panel.Template(L"lag", L"_matrix.lag"), true));
  }

  /// The gain step makes 1600 of the frame.
  Frame Push(uint16_t line) { return panel.Corrected(Frame(panel.size, 850), Exposed(line)); }
  Frame FromRow3(int left, int right) const {
    return MakeImage(panel.size, [=](int y, int x) {
      return y < 3 ? 1600 : x < 128 ? left : right;
    });
  }

  LinePanel panel{ExpLineSubMode::Lag, {256, 8}};
};

TEST_F(LagStep, RaisesTheRowsFromTheLineOnByTheModelOfTheFramesWord) {
  WriteLagTemplate(8);
  panel.host[Attr::DebugWord] = DebugWord::Details;
  // 1600 x (1 + 0.5 x 0.125) = 1700 on the left and 1600 x (1 + 0.5 x 0.25) = 1800 on the right.
  EXPECT_EQ(Push(3), FromRow3(1700, 1800));
  EXPECT_THAT(panel.NewLog(),
              HasSubstr("[debug] To apply lag calibration.\n"
                        "[debug] * ret=0,k1=0.500,exp=3,delay=4,integ=35,threshold=0.500,offset=2\n"
                        "[debug] Applied lag calibration.\n"));
  panel.host[Attr::FrameOption] = CorrectOption::DetectorPostOffset;
  // The factor is now 0.25, which halves both rises. Only the frame's option word has changed, not
  // the preparation.
  EXPECT_EQ(Push(3), FromRow3(1650, 1700));
  panel.host[Attr::ExpLineSubMode] = 0;
  EXPECT_EQ(Push(3), FromRow3(1600, 1600));
}

TEST_F(LagStep, IsLeftOutAfterAnOffsetWithGainWhileTheDriftIsStillTakenOut) {
  WriteLagTemplate(8);
  const auto pair = [&] {
    ImageInfo info = Panel::Info(ExposureLine, 3);
    info.hasTavikCoefficient = 1;
    info.tavikCoefficient = 0.5;
    panel.Correct(1000, Dark);
    panel.Correct(1500);
    return panel.Corrected(panel.Halves(1200, 1000), info);
  };
  // Offset and gain make 700 and 1100 of the halves, and the drift moves them by 100 apart. The
  // paired offset asks for the linear lag model, which has the factor 0.25 here.
  const std::string ini = "[ghost]\nCfg_EnableGhost=1\n[else]\nCfg_LagThresholdPost=0.75\n";
  // Offset and gain run as one step unless the ini says otherwise, and the lag step is then passed
  // over even though its template exists.
  panel.Start(CorrectOption::PairedOffset | CorrectOption::Gain, ini);
  EXPECT_EQ(pair(), panel.Halves(600, 1200));
  EXPECT_EQ(uint32_t{panel.host.received.back().info.correctionFlags}, 0x260000);

  // With a gain step of its own, the rows from the line on gain 700 x 0.25 x 0.125 and
  // 1100 x 0.25 x 0.25, truncated, before the drift.
  panel.Start(CorrectOption::PairedOffset | CorrectOption::Gain,
              ini + "Cfg_EnableDoOffsetWithGain=0");
  // 21.875 is cut to 21 and 68.75 to 68, so the rows from 3 on are 721 - 100 = 621 and 1168 + 100
  // = 1268.
  EXPECT_EQ(pair(), MakeImage(panel.size, [](int y, int x) {
              return x < 128 ? (y < 3 ? 600 : 621) : (y < 3 ? 1200 : 1268);
            }));
  // The lag step leaves no bit of its own: the flags equal those of the run without it.
  EXPECT_EQ(uint32_t{panel.host.received.back().info.correctionFlags}, 0x260000);
}

TEST_F(LagStep, NeverFailsTheFrame) {
  const auto logOf = [&](uint16_t line) {
    EXPECT_EQ(panel.Correct(850, Exposed(line)).value().result, 1);
    return panel.NewLog();
  };
  EXPECT_THAT(logOf(0) + logOf(7), Not(HasSubstr("lag")));
  EXPECT_THAT(logOf(3), HasSubstr("[debug] Failed to do lag while load template. (14)\n"
                                  "[warn] Failed to apply lag calibration.\n"));
  WriteLagTemplate(4);
  EXPECT_THAT(logOf(4), HasSubstr("Failed to do lag while load template. (15)"));
  panel.host[Attr::FrameOption] = 0;
  EXPECT_THAT(logOf(3), HasSubstr("To apply lag calibration.\n[warn] Failed to apply lag"));
}

}  // namespace
}  // namespace fpdcalib::test
