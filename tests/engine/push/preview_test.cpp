/*
 * Checks the correction of previews, which have a step in level at the exposed line that the
 * engine smooths out. The fixture announces a preview of half the frame's size, and Push sends one
 * with a line and a status and checks that it comes back whole with result 1. Lines and dummy rows
 * are given in rows of the full frame and scaled to the preview, except in the remedy mode, where
 * the line counts preview rows.
 */
#include "engine/panel.h"

namespace fpdcalib::test {
namespace {

using Rows = std::array<int, 16>;

/// Previews have half the size of the frame.
class Preview : public testing::Test {
 protected:
  static constexpr Size kSize{8, 16};
  static constexpr Rows kStep = {1140, 1140, 1140, 1140, 1140, 1140, 1140, 1140,
                                 1140, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  /// Each side of the step is bent half the way towards the other.
  static constexpr Rows kLevelled = {1140, 1140, 1130, 1120, 1110, 1100, 1090, 1080,
                                     1140, 1070, 1056, 1042, 1028, 1014, 1000, 1000};

  Preview() {
    panel.host[Attr::PreviewWidth] = kSize.width;
    panel.host[Attr::PreviewHeight] = kSize.height;
    panel.host[Attr::PreviewReferenceWidth] = panel.size.width;
    panel.host[Attr::GateBandHeight] = 32;
  }

  static Frame Of(const Rows& rows) {
    return MakeImage(kSize, [&](int y, int) { return rows[y]; });
  }

  // The result must be 1 even when the preview goes back uncorrected, so a test sees a failure in
  // the pixels and the log.
  Frame Push(const Frame& preview, uint16_t line, uint8_t status) {
    ImageInfo info = Panel::Info(ImageType::Preview, line);
    info.exposureStatus = status;
    Frame back = panel.Corrected(preview, info);
    EXPECT_EQ(panel.host.received.at(0).result, 1);
    EXPECT_EQ(panel.host.received.at(0).bytes, preview.Bytes().size());
    return back;
  }

  Panel panel{kPlainProduct, {16, 32}};
};

TEST_F(Preview, TheStatusSaysWhereTheStepIs) {
  constexpr Rows kLevelledAtBandStartToo = {1140, 1140, 1129, 1118, 1107, 1096, 1085, 1074,
                                            1133, 1070, 1063, 1047, 1031, 1015, 1000, 1000};
  const struct {
    uint8_t status;
    uint16_t line;
    uint32_t bandOffset;
    Rows expected;
    const char* alarm = nullptr;
  } cases[] = {
      {0, 16, 0, kLevelled},
      {3, 32 + 16, 0, kLevelled},
      {0, 0, 0, kStep},
      {2, 32, 0, kLevelled},
      {2, 64, 0, kStep, "Expline error."},
      {2, 16, 20, kLevelledAtBandStartToo},
      {2, 32, 20, kStep, "Expline error."},
      {4, 16, 0, kLevelled},
      {4, 16, 20, kLevelledAtBandStartToo},
      {4, 32, 0, kStep, "Expline error."},
      {255, 16, 0, kStep, "No expline."},
      {0, kNoExposureLine, 0, kStep, "No expline."},
  };
  panel.Start(kOffsetGainDefect);
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    panel.host[Attr::GateBandOffset] = c.bandOffset;
    EXPECT_EQ(Push(Of(kStep), c.line, c.status), Of(c.expected));
    const std::string log = panel.NewLog();
    if (c.alarm == nullptr) {
      // The whole log is compared, so an unexpected alarm fails the case.
      EXPECT_EQ(log, "[info] To push PREV image.(ImageType: 0x11)\n");
    } else {
      EXPECT_THAT(log, HasSubstr(std::string("[alarm] Failed to correct prev image...") + c.alarm));
    }
  }
}

TEST_F(Preview, OfAWrongSizeGoesBackUncorrected) {
  panel.Start(0);
  // The last two have the 128 pixels of kSize, so a check of the pixel count alone would accept
  // them; one is wider than the frame of 16 x 32 and the other is taller.
  const std::pair<Size, Size> announcedAndPushed[] = {
      {kSize, {8, 15}}, {{0, 16}, kSize}, {{32, 4}, {32, 4}}, {{2, 64}, {2, 64}}};
  for (const auto& [announced, pushed] : announcedAndPushed) {
    panel.host[Attr::PreviewWidth] = announced.width;
    panel.host[Attr::PreviewHeight] = announced.height;
    const Frame preview = RandomFrame(pushed, 0, 2000);
    EXPECT_EQ(Push(preview, 16, 0), preview);
    EXPECT_EQ(panel.NewLog(), "[alarm] Failed to correct prev image...Wrong size.\n");
  }
}

TEST_F(Preview, HasItsDummyLinesScaledFilledAndLeftOut) {
  panel.host[Attr::DummyTop] = 5;
  panel.host[Attr::DebugWord] = DebugWord::RawAccess;
  panel.folder.MakeFolder(Panel::InSubset(L"stepimg"));
  panel.Start(0, "[else]\nCfg_EnableFillDummy=1");
  Rows filled = kStep;
  filled[0] = filled[1] = 65535;
  // Five dummy rows of the frame become two of the preview. The bend above the line starts two
  // rows lower, so 70 is spread over five rows by 14 each instead of seven by 10.
  const Rows corrected = {65535, 65535, 1140, 1140, 1126, 1112, 1098, 1084,
                          1140,  1070,  1056, 1042, 1028, 1014, 1000, 1000};
  EXPECT_EQ(Push(Of(kStep), 16, 0), Of(corrected));
  EXPECT_EQ(panel.ReadRaw(L"stepimg/11_filldummy_8x16.raw", kSize), Of(filled));
  // The source image already has the filled rows, so the filling comes before the levelling.
  EXPECT_EQ(panel.ReadRaw(L"stepimg/Src_PREV.raw", kSize), Of(filled));
  EXPECT_EQ(panel.ReadRaw(L"stepimg/Corr_PREV.raw", kSize), Of(corrected));

  // A reference width of 7 is less than the preview's 8, and the dummy rows then stay unfilled as
  // well.
  panel.host[Attr::PreviewReferenceWidth] = kSize.width - 1;
  EXPECT_EQ(Push(Of(kStep), 16, ExposureStatus::None), Of(kStep));
}

TEST_F(Preview, TheRemedyLevelsByRatioAndLeavesTheWorkFrameAlone) {
  panel.host[Attr::DummyBottom] = 2;
  panel.Start(0, "[else]\nCfg_FsyncLossOffsetCorrectRemedy=1");
  ASSERT_EQ(panel->PrepareGridTemplate(), ResultCode::Ok);
  // This frame of the grid series must survive the previews pushed after it; the template read
  // back below shows whether it did.
  panel.PushFlat(7);

  // Here the line counts the preview's own rows.
  EXPECT_EQ(Push(Of(kStep), 9, 0),
            MakeImage(kSize, [](int y, int) { return y < 15 ? 1000 : 15500; }));
  ASSERT_EQ(panel->GenerateGridTemplate(), ResultCode::Ok);
  EXPECT_EQ(panel.ReadRaw(L"grid"), Frame(panel.size, 7));
  EXPECT_EQ(Push(Frame(kSize, 20000), 9, 0), Frame(kSize, 15500)) << "whatever the state";
}

}  // namespace
}  // namespace fpdcalib::test
