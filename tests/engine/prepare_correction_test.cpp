/*
 * Checks what Prepare loads, keeps and releases for a correction option, and what the host sees of
 * it: the clipping attribute, the log and the frames that come back. The tests prepare a Panel,
 * push frames whose corrected level follows from its templates, and change options or delete
 * template files in between, so the order of the calls is part of what is tested. The last test
 * runs the time statistics by themselves, without a detector, and reads their log.
 */
#include "engine/panel.h"
#include "engine/time_statistics.h"

namespace fpdcalib::test {
namespace {

using enum ResultCode;
using namespace CorrectOption;

// The cases share one object, so a mode must also replace the one before it. In the first, both
// offset bits are set and the template wins: 1500 - 1000 + 100 = 600. The paired case gives
// nothing back, since its light frame waits for a dark one, and that must not disturb the next
// case.
TEST(PrepareCorrection, TheOptionChoosesTheOffsetModeAndItsClippingValue) {
  const struct {
    uint32_t option;
    std::optional<Flat> frame;
    uint32_t clippingValue;
  } cases[] = {
      {0x30003, Flat{600, 0x10003}, 15500}, {0x20003, std::nullopt, 13000},
      {0x00003, Flat{1500, 0x3}, 15500},    {0x00002, Flat{1500, 0x2}, 13000},
      {0x10000, Flat{600, 0x10000}, 15500}, {0, Flat{1500, 0}, 13000},
  };
  Panel panel;
  panel.Start(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    ASSERT_EQ(panel.Prepare(c.option), Ok);
    EXPECT_EQ(panel.Correct(1500), c.frame);
    EXPECT_EQ(panel.host[Attr::Attr_ClippingValue], c.clippingValue);
  }
}

TEST(PrepareCorrection, KeepsTheTemplatesThatAreStillWantedAndReleasesTheOthers) {
  Panel panel;
  panel.Start(kOffsetGainDefect);
  panel.RemoveTemplate(L"offset", L".off");
  panel.RemoveTemplate(L"gain", L".gn");
  panel.RemoveTemplate(L"defect", L".dft");
  // Succeeds without the files, because templates that the new option still wants stay in memory.
  ASSERT_EQ(panel.Prepare(kOffsetGainDefect), Ok);
  EXPECT_EQ(panel.Correct(panel.WithBadPixel(1500)), (Flat{1100, 0x150000}));

  ASSERT_EQ(panel.Prepare(TemplateOffset), Ok);
  // The call before dropped gain and defects, so their files are needed again.
  EXPECT_EQ(panel.Prepare(TemplateOffset | Gain), TemplateMissing);
  EXPECT_EQ(panel.Prepare(TemplateOffset | Defect), TemplateMissing);
  EXPECT_EQ(panel.Correct(1500), (Flat{600, 0x10000})) << "loaded before the calls that failed";

  ASSERT_EQ(panel.Prepare(DetectorPreOffset), Ok);
  EXPECT_EQ(panel.Prepare(TemplateOffset), TemplateMissing) << "read again on a change of mode";
}

TEST(PrepareCorrection, AFailureReleasesWhatTheCallHasLoaded) {
  Panel panel;
  panel.Start(0);
  panel.folder.Write(Panel::InSubset(L"defect_32x24.dft"), "damaged");
  EXPECT_EQ(panel.Prepare(kOffsetGainDefect), TemplateUnusable);
  EXPECT_EQ(panel.NewLog(),
            "[info] Abort.\n[alarm] Failed to prepare correction 0x00150000...15\n");
  // The value that option 0 gave, not the 15500 of a template offset.
  EXPECT_EQ(panel.host[Attr::Attr_ClippingValue], 13000);

  EXPECT_EQ(panel.Correct(1500), (Flat{1500, 0, ImageType::Light, 0}));
  EXPECT_THAT(panel.NewLog(), HasSubstr("[warn] Failed to apply offset calibration...(5)"));
}

TEST(PrepareCorrection, NeedsTheSubsetFolderAndSelectsNothingWithoutIt) {
  Panel panel;
  ASSERT_EQ(panel.Initialize(), Ok);
  std::filesystem::remove_all(ToStdPath(panel.folder.Path(L"Correct")));
  EXPECT_EQ(panel.Prepare(0), InvalidArgument);
  wchar_t path[kPathCapacity];
  EXPECT_EQ(panel->RetrieveGainTemplatePath(path), TemplatesNotSelected);
}

TEST(PrepareCorrection, OnlyTheGhostCorrectionCannotDoWithoutTheDefaultPreOffsetTemplate) {
  Panel panel;
  panel.RemoveTemplate(L"offset", L"_2000.off");
  panel.Start(0, "[ghost]\nCfg_EnableGhost=1");
  EXPECT_EQ(panel.Prepare(kPairedGainDefect), TemplateMissing);
  // With one of the three bits left out, the missing template costs no more than a warning.
  // Prepare(0) makes each option load from nothing.
  for (const uint32_t option : {PairedOffset | Gain, PairedOffset | Defect, Gain | Defect}) {
    ASSERT_EQ(panel.Prepare(0), Ok);
    EXPECT_EQ(panel.Prepare(option), Ok);
    EXPECT_THAT(panel.NewLog(), HasSubstr("[warn] Failed to load default pre-offset template.\n"));
  }
  panel.Start(0);
  EXPECT_EQ(panel.Prepare(kPairedGainDefect), Ok);
}

TEST(PrepareCorrection, ForcedDefectsRepairTheLinesOfEveryFrameAndThePixelsOnRequest) {
  Panel panel(kPlainProduct, {32, 48});
  // Row 5 puts a second mark into the pixel's column; two in 48 rows are the same share as one in
  // 24.
  Map defects = MakeImage<uint8_t>(panel.size, [](int y, int) { return y == 5 ? kMarked : 0; });
  defects(Panel::kBadRow, Panel::kBadColumn) = kMarked;
  WriteDefectTemplate(panel.Template(L"defect", L".dft"), defects);
  panel.host[Attr::ForceDefect] = 1;
  panel.Start(0);

  Frame frame = panel.WithBadPixel(1500);
  std::ranges::fill(frame.Row(5), 0);
  // The option is 0, yet row 5 is repaired from 0 to 1500, while the pixel keeps its 1700.
  EXPECT_EQ(panel.Corrected(frame), panel.WithBadPixel(1500));
  panel.host[Attr::FrameOption] = Defect;
  EXPECT_EQ(panel.Correct(frame), (Flat{1500, 0x100000}));
}

TEST(PrepareCorrection, LogsTheTimesSinceTheLastCallAndAllOfItsOwn) {
  Panel panel;
  panel.host[Attr::ModeWord] = ModeWord::Continuous;
  panel.Start(TemplateOffset, "[else]\nCfg_EnableTimeStatisticOfDoingOffset=1");
  // Answers the number after the slash, as the 9 in "<4294969820/9,1:2", or -1 if the stage has no
  // line.
  const auto callsOf = [](const std::string& log, const std::string& stage) {
    const size_t line = log.find("[info] Time statistic of " + stage + " <");
    return line == std::string::npos ? -1 : std::stoi(log.substr(log.find('/', line) + 1));
  };
  for (const int frames : {3, 1}) {
    for (int i = 0; i < frames; ++i) panel.PushFlat(1500);
    panel.NewLog();
    ASSERT_EQ(panel.Prepare(TemplateOffset), Ok);
    const std::string log = panel.NewLog();
    EXPECT_THAT(log, HasSubstr("[info] Time consuming of last prepare-correction:"));
    // Never reset, and the running call counts too: Start and the first round make 2, the second
    // round 3. The stages of the frames start anew after each Prepare.
    EXPECT_EQ(callsOf(log, "prepare-correction"), frames == 3 ? 2 : 3);
    EXPECT_EQ(callsOf(log, "push-image"), frames);
    EXPECT_EQ(callsOf(log, "correct-finish"), frames);
    EXPECT_EQ(callsOf(log, "do-offset"), frames);
    EXPECT_EQ(callsOf(log, "do-gain"), -1);
    EXPECT_THAT(log, testing::EndsWith("[info] Prepare correction...0x00010000\n"
                                       "[debug] Set Attr_ClippingValue (15500).\n"));
  }
}

TEST(TimeStatistics, CountsEachCallInTheFirstBucketThatHoldsIt) {
  const TempFolder folder;
  const CalibValues config;
  const CLog log(folder.Path(L"log"));
  CTimeStatistics times(config, log);
  for (const uint32_t ms : {0U, 1U, 2U, 10U, 11U, 500U, 1000U, 1001U, UINT32_MAX}) {
    times.AddTimeStatistic(Stage::PushImage, ms);
  }
  times.LogAll();
  // The sum is 2525 + 4294967295, so it must be wider than 32 bits. The limits are inclusive, and
  // 1001 and UINT32_MAX fit no bucket: they appear in the sum and in the 9 calls, but the buckets
  // add up to 7.
  EXPECT_THAT(folder.Read(L"log"),
              HasSubstr("Time statistic of push-image "
                        "<4294969820/9,1:2,5:1,10:1,25:1,50:0,100:0,250:0,500:1,1000:1>"));
}

}  // namespace
}  // namespace fpdcalib::test
