/*
 * Checks what happens around the corrections when a frame is pushed: which frames are refused,
 * what the host gets back, how its exceptions are contained, and what is filled in or saved on the
 * way. The tests push through Panel, whose host keeps the returned pixels, record and result in
 * `received`. A result of 1 marks an accepted frame and 0 a refused one, which still comes back.
 * The StepImages tests also read the files that a push leaves in the folder stepimg, which has to
 * exist beforehand.
 */
#include <cstring>
#include <numeric>

#include "engine/panel.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

TEST(Intake, HandsBackACopyOfTheRecordAndWritesNothingOfTheHosts) {
  Panel panel;
  panel.Start(kOffsetGainDefect | 0x8010,
              "[else]\nCfg_EnableCalcAvgValueOfImage=1\n"
              "Cfg_DefKeyAreaBeginX=0\nCfg_DefKeyAreaEndX=3");
  std::array<uint8_t, sizeof(ImageInfo)> bytes;
  // Neighbouring bytes all differ, so a field that is lost, moved or overwritten shows up in the
  // comparison of bytes.
  std::iota(bytes.begin(), bytes.end(), 100);
  auto info = std::bit_cast<ImageInfo>(bytes);
  Frame frame = panel.Halves(1500, 2000);
  panel->PushImage(frame.Data(), 32 * 24 * 2, &info);
  // The push gets pointers to the caller's pixels and record that it could write through, so both
  // are compared with their state before the call.
  EXPECT_EQ(frame, panel.Halves(1500, 2000));
  EXPECT_EQ(std::bit_cast<decltype(bytes)>(info), bytes);

  ASSERT_EQ(panel.host.received.size(), 1);
  const ImageInfo back = panel.host.received[0].info;
  // These three fields are the only ones allowed to differ. The flags are 0x150000 for the three
  // corrections plus the 0x8010 passed in, and 2100 is what becomes of the half at 2000: 2000 -
  // 1000 + 100 = 1100, and 2 x (1100 - 50) = 2100.
  info.correctionFlags = 0x158010;
  info.keyAreaMean = 2100;
  info.frameMean = (1100 + 2100) / 2;
  EXPECT_EQ(std::bit_cast<decltype(bytes)>(back), std::bit_cast<decltype(bytes)>(info));
}

TEST(Intake, ARefusedFrameGoesBackAsItCame) {
  for (const uint32_t modeWord : {0U, ModeWord::Continuous}) {
    Panel panel;
    panel.host[Attr::ModeWord] = modeWord;
    panel.Start(kOffsetGainDefect | 0x1);
    // The last 0 is the result. The flags are 0 as well, since no correction ran.
    EXPECT_EQ(panel.Correct(Frame({16, 7}, 1500)), (Flat{1500, 0, ImageType::Light, 0}));
    EXPECT_EQ(panel.host.received[0].bytes, 16 * 7 * 2);
    EXPECT_EQ(panel.NewLog(), "[alarm] Failed to push image...Wrong size.\n");

    Frame frame(panel.size);
    ImageInfo info = Panel::Info(ImageType::Raw);
    // A missing buffer and a missing record are each answered with a callback too, so the host
    // gets one answer per push, three in all.
    panel->PushImage(nullptr, 32 * 24 * 2, &info);
    panel->PushImage(frame.Data(), 32 * 24 * 2, nullptr);
    ASSERT_EQ(panel.host.received.size(), 3);
    EXPECT_EQ(panel.host.received[1].result + panel.host.received[2].result, 0);
  }
}

TEST(Intake, ARawFrameSkipsTheCorrectionsAndNeverOverrunsTheWorkFrame) {
  Panel panel;
  panel.Start(kOffsetGainDefect);
  // Ten times the rows of the panel: only the first 32 x 24 pixels come back, and the push still
  // succeeds.
  const auto back = panel.Push(Frame({32, 240}, 1500), ImageType::Raw);
  EXPECT_EQ(back->result, 1);
  EXPECT_EQ(back->pixels, std::vector<uint16_t>(panel.size.Area(), 1500));
  // The mean is worked out for raw frames as well, although no correction touches them.
  EXPECT_EQ(back->info.keyAreaMean, 1500);

  // A short frame is made up with 0, not with the pixels of the frame before.
  const auto shorter = panel.Push(Frame({32, 10}, 900), ImageType::Raw);
  EXPECT_EQ(shorter->result, 1);
  std::vector<uint16_t> expected(panel.size.Area(), 0);
  std::fill_n(expected.begin(), 32 * 10, 900);
  EXPECT_EQ(shorter->pixels, expected);

  panel.host[Attr::ProductId] = 0;
  // After a size that was not accepted even a raw frame is refused.
  ASSERT_EQ(panel.SetSize(panel.size), ResultCode::InvalidArgument);
  EXPECT_EQ(panel.Correct(7, ImageType::Raw), (Flat{7, 0, ImageType::Raw, 0}));
}

TEST(Intake, OriginalDarkImagesGoBackAsLightFrames) {
  Panel panel;
  panel.Start(0, "[else]\nCfg_EnableOriginalDarkImage=1");
  // Flat stands for a light frame unless a type is given, so this also checks that the type in the
  // record was changed. PreExposure keeps its own.
  EXPECT_EQ(panel.Correct(7, ImageType::Dark), (Flat{7, 0}));
  EXPECT_EQ(panel.Correct(7, ImageType::ExposureLine), (Flat{7, 0}));
  EXPECT_EQ(panel.Correct(7, ImageType::PreExposure), (Flat{7, 0, ImageType::PreExposure}));
}

TEST(Intake, AHostThatThrowsCostsAtMostTheFrame) {
  Panel panel;
  panel.Start(kOffsetGainDefect);
  int callbacks = 0;
  panel.host.onCallback = [&] { ++callbacks; };
  panel.PushFlat(1500);
  // One good push gives the number of callbacks, and the loop then lets each of them fail in turn.
  const int callbacksOfAPush = callbacks;
  for (int failing = 1; failing <= callbacksOfAPush; ++failing) {
    callbacks = 0;
    panel.host.onCallback = [&] {
      // An int is not a std::exception, so only a handler for everything stops it. The count
      // passes `failing` just once, so the later push in the same round runs undisturbed.
      if (++callbacks == failing) throw 1;
    };
    // The last callback delivers the image. By then the frame is finished and recorded, so its
    // result stays 1; a failure in an earlier callback gives 0.
    const bool inReceiveImage = failing == callbacksOfAPush;
    EXPECT_EQ(panel.PushFlat(1500).value().result, inReceiveImage ? 1 : 0) << failing;
    EXPECT_EQ(panel.host.received.size(), 1);
    // The next frame must be fully corrected, so the failure left nothing behind: 1600 - 1000 +
    // 100 = 700 gives 1300.
    EXPECT_EQ(panel.Correct(1600), (Flat{1300, 0x150000}));
  }
  // `callbacks` is destroyed before `panel`, so a callback during the panel's end must no longer
  // refer to it.
  panel.host.onCallback = [] {};
}

TEST(OutputStage, FillsTheBinnedDummyLinesAndThenTheChamfer) {
  for (const auto& [bitDepth, F] : {std::pair(16, 65535), std::pair(15, 16383)}) {
    Panel panel(kPlainProduct, {8, 6});
    panel.host[Attr::BitDepth] = bitDepth;
    // Binning halves the dummy lines and rounds up: 1 stays 1 at the top, 4 becomes 2 at the
    // bottom, 3 becomes 2 on the left and 2 becomes 1 on the right.
    panel.host[Attr::Binning] = 1;
    panel.host[Attr::DummyTop] = 1;
    panel.host[Attr::DummyBottom] = 4;
    panel.host[Attr::DummyLeft] = 3;
    panel.host[Attr::DummyRight] = 2;
    panel.Start(0,
                "[else]\nCfg_EnableFillDummy=1\nCfg_EnableFillChamfering=1\n"
                "Cfg_ChamferingLength=2");
    // The chamfer starts inside the top margin, two pixels wide in row 1 and one in row 2. Its
    // zeros in column 7 lie over the filled margin, so the order of the two steps matters.
    const int expected[6][8] = {{F, F, F, F, F, F, F, F}, {F, F, 0, 0, 7, 7, 0, 0},
                                {F, F, 0, 7, 7, 7, 7, 0}, {F, F, 7, 7, 7, 7, 7, F},
                                {F, F, F, F, F, F, F, F}, {F, F, F, F, F, F, F, F}};
    for (const ImageType type : {ImageType::Light, ImageType::Raw}) {
      EXPECT_EQ(panel.Corrected(Frame(panel.size, 7), type),
                MakeImage(panel.size, [&](int y, int x) { return expected[y][x]; }));
    }
  }
}

class StepImages : public testing::Test {
 protected:
  static constexpr char kIni[] =
      "[else]\nCfg_EnableSaveStepImg=1\nCfg_EnableDoOffsetWithGain=0\nCfg_EnableFillDummy=1\n"
      "Cfg_EnableFillChamfering=1\nCfg_ChamferingLength=1\n[clipping]\nCfg_ClippingValue=1000";

  StepImages() {
    // Step images need this bit, the ini switch and the folder; a test takes one away to show
    // that.
    panel.host[Attr::DebugWord] = DebugWord::RawAccess;
    panel.folder.MakeFolder(Panel::InSubset(L"stepimg"));
  }
  std::set<std::string> Files(std::wstring_view folder = L"stepimg") const {
    return panel.folder.List(Panel::InSubset(folder));
  }

  Panel panel;
};

TEST_F(StepImages, ShowTheFrameAfterEachStep) {
  panel.Start(kOffsetGainDefect, kIni);
  const Frame back = panel.Corrected(panel.WithBadPixel(1500));
  // The bad pixel alone is still at 1500 after the gain; the defect step then brings it to the
  // level of its neighbours.
  Frame afterGain(panel.size, 1100);
  afterGain(Panel::kBadRow, Panel::kBadColumn) = 1500;
  const std::pair<std::wstring, Frame> steps[] = {
      {L"push", panel.WithBadPixel(1500)},
      {L"offset", panel.WithBadPixel(600)},
      {L"gain", afterGain},
      {L"defect", Frame(panel.size, 1100)},
      {L"clipping", Frame(panel.size, 1000)},
      {L"corrected", Frame(panel.size, 1000)},
      {L"filldummy", Frame(panel.size, 1000)},
      {L"fill_chamfering", back},
  };
  for (const auto& [tag, frame] : steps) {
    EXPECT_EQ(panel.ReadRaw(L"stepimg/ab22_" + tag + L"_32x24.raw"), frame) << WStringToUtf8(tag);
  }
  // The count makes sure that no further step left a file.
  EXPECT_EQ(Files().size(), std::size(steps));
}

TEST_F(StepImages, NeedBothTheSwitchAndRawAccess) {
  // RawAccess is set here but the ini switch is missing; the second half has the switch without
  // RawAccess.
  panel.Start(0);
  panel.PushFlat(1500);
  panel.host[Attr::DebugWord] = DebugWord::Details;
  panel.Start(0, kIni);
  panel.PushFlat(1500);
  EXPECT_THAT(Files(), testing::IsEmpty());
}

TEST_F(StepImages, CarryTheTimeWhereThereIsAFolderForThat) {
  panel.folder.MakeFolder(Panel::InSubset(L"stepimg/time"));
  panel.Start(kOffsetGainDefect, "[else]\nCfg_EnableSaveStepImg=1");
  panel.PushFlat(1500);
  std::set<std::string> endings;
  for (const std::string& name : Files(L"stepimg/time")) {
    // The name starts with 17 digits, for the date, the time and the milliseconds, and the first
    // other character has to follow them directly.
    EXPECT_EQ(name.find_first_not_of("0123456789"), std::strlen("20260131120000000"));
    endings.insert(name.substr(name.find('_')));
  }
  // Offset and gain share one image here, because kIni, which separates them, is not used.
  EXPECT_THAT(endings, testing::Contains("_ab22_offset-gain_32x24.raw"));
  // Only the subfolder itself is listed, so nothing was written beside it.
  EXPECT_EQ(Files(), std::set<std::string>{"time"});
}

TEST_F(StepImages, ThatCannotBeWrittenDoNotStopTheFrame) {
  panel.Start(kOffsetGainDefect, "[else]\nCfg_EnableSaveStepImg=1");
  FakeSystem system;
  system.FillDisk();
  EXPECT_EQ(panel.Correct(1500), (Flat{1100, 0x150000}));
  EXPECT_THAT(Files(), testing::IsEmpty());
}

}  // namespace
}  // namespace fpdcalib::test
