/*
 * Checks which section of calib.ini takes effect, when the file is read again, and what holds if
 * it is missing or cannot be opened. A test sets host attributes and the file's text, then calls
 * Initialize, SetSize, Prepare or SwitchSubset. The outcome is read from the clipping value told
 * to the host, from corrected pixels, from result codes or from the log. An attribute must be set
 * before the call that is to notice it.
 */
#include "engine/panel.h"
#include "support/watchdog.h"

namespace fpdcalib::test {
namespace {

/// The clipping value, which the host is told, names the section that it came from.
constexpr char kSections[] = R"(
[clipping]
Cfg_ClippingValue=1
[b_gos]
Cfg_ClippingValue=2
[b_dynamic]
Cfg_ClippingValue=3
[b_dynamic_gos]
Cfg_ClippingValue=4
[b_prepacq2]
Cfg_ClippingValue=5
[b_gos_prepacq2]
Cfg_ClippingValue=6
[b_subproduct6]
Cfg_ClippingValue=7
[else]
)";
// Appended to kSections, whose last line opens [else], so these keys land in that section.
constexpr char kSwitches[] =
    "Cfg_EnableChildDynamic=1\nCfg_EnableChildGos=1\nCfg_EnableChildPrepAcq2=1";

TEST(Configuration, TheAttributesChooseTheChildSection) {
  // Mode 0x80 outranks the second preparation, and kind 6 outranks both. Among these rows the
  // letter matters only for kind 10, where G gives section 2 and C section 1; kind 1 with G stays
  // at 1.
  const struct {
    uint32_t panelKind;
    char letter;
    uint32_t modeWord;
    bool secondPreparation;
    uint32_t section;
  } cases[] = {
      {1, 'G', 0x7F, false, 1}, {0, 'C', 0, false, 2},   {10, 'G', 0, false, 2},
      {10, 'C', 0, false, 1},   {1, 'C', 0x80, true, 3}, {0, 'C', 0x81, false, 4},
      {1, 'C', 0, true, 5},     {10, 'G', 0, true, 6},   {6, 'G', 0x80, true, 7},
  };
  for (const auto& c : cases) {
    Panel panel;
    panel.host[Attr::PanelKind] = c.panelKind;
    panel.host.scintillatorLetter = c.letter;
    panel.host[Attr::ModeWord] = c.modeWord;
    if (c.secondPreparation) panel.UseSecondPreparation();
    ASSERT_EQ(panel.Initialize(std::string(kSections) + kSwitches), ResultCode::Ok);
    EXPECT_EQ(panel.host[Attr::Attr_ClippingValue], c.section) << &c - cases;
  }
}

TEST(Configuration, PrepareCorrectionFollowsTheAcquisitionButNotThePanelKind) {
  Panel panel;
  const auto section = [&] {
    RequireOk(panel.Prepare(0));
    return panel.host[Attr::Attr_ClippingValue];
  };
  panel.host[Attr::PanelKind] = 1;
  panel.Start(0, std::string(kSections) + kSwitches);
  panel.UseSecondPreparation();
  EXPECT_EQ(section(), 5);
  panel.host[Attr::ModeWord] = ModeWord::Dynamic;
  EXPECT_EQ(section(), 3);
  panel.host[Attr::PanelKind] = PanelKind::Gos;
  EXPECT_EQ(section(), 3);
  // Prepare does not take up the kind that was changed to Gos above; switching the subset does, so
  // the value then moves from 3 to 4.
  ASSERT_EQ(panel->SwitchSubset(nullptr), ResultCode::Ok);
  EXPECT_EQ(section(), 4);
}

TEST(Configuration, AnEditedFileCountsOnlyWhenItAsksToBeReadAgain) {
  for (const bool update : {false, true}) {
    Panel panel;
    panel.Start(0, FormatString("[else]\nCfg_EnableUpdateIni=%d", update ? 1 : 0));
    panel.folder.Write(L"calib.ini", "[clipping]\nCfg_ClippingValue=9");
    ASSERT_EQ(panel.SetSize(panel.size), ResultCode::Ok);
    // The new text has no update key: the value loaded earlier decides whether SetSize reads it.
    // Initialize reads it either way.
    EXPECT_EQ(panel.host[Attr::Attr_ClippingValue], update ? 9 : 13000);
    ASSERT_EQ(panel.Initialize(std::nullopt), ResultCode::Ok);
    EXPECT_EQ(panel.host[Attr::Attr_ClippingValue], 9);
  }
}

TEST(Configuration, AFileThatGoesMissingLeavesItsValuesInForce) {
  Panel panel;
  panel.Start(0, "[offset]\nCfg_Base=50");
  std::filesystem::remove(ToStdPath(panel.folder.Path(L"calib.ini")));
  ASSERT_EQ(panel.SetSize(panel.size), ResultCode::Ok);
  ASSERT_EQ(panel.Prepare(CorrectOption::TemplateOffset), ResultCode::Ok);
  EXPECT_EQ(panel.Correct(1500), (Flat{550, 0x10000}));
}

TEST(Configuration, FifosInPlaceOfItsFilesCountAsFilesThatCannotBeOpened) {
  if (!kHasFifos) GTEST_SKIP() << "no FIFOs";
  // Opening a FIFO can block until its other end is opened, so a mistake would show as a hang; the
  // guard must stand before the first call that may open one.
  const Watchdog watchdog;
  Panel panel;
  panel.RemoveTemplate(L"offset", L".off");
  for (const std::wstring& name :
       {std::wstring(L"calib.ini"), std::wstring(L"calibration.log"),
        std::wstring(L"Correct/rec.ini"), Panel::InSubset(L"offset_32x24.off")}) {
    panel.folder.MakeFifo(name);
  }
  ASSERT_EQ(panel.Initialize(std::nullopt), ResultCode::Ok);
  EXPECT_EQ(panel->SetLogLevel(0), ResultCode::InternalError) << "without a log";
  // As for a template that cannot be opened.
  EXPECT_EQ(panel.Prepare(CorrectOption::TemplateOffset), ResultCode::TemplateUnusable);
  EXPECT_EQ(panel.Prepare(CorrectOption::Gain), ResultCode::Ok);
}

TEST(Configuration, WithoutAFileTheDefaultsAreMappedIntoEveryNewFrameSize) {
  Panel panel(kPlainProduct, {200, 120});
  ASSERT_EQ(panel.Initialize(std::nullopt), ResultCode::Ok);
  EXPECT_EQ(panel.host[Attr::DefectFramesNeeded], 4 - 1 + 16);
  panel.PushFlat(7);
  // The averaged area is 100 by 100 in the middle, (200 - 100) / 2 = 50 from the left. With only 8
  // rows, as below, it shrinks to the full height.
  EXPECT_THAT(panel.NewLog(), HasSubstr("CenterAvg=7,AvgVal=0,[200,120],(50,10,149,109)"));

  ASSERT_EQ(panel.SetSize({120, 8}), ResultCode::Ok);
  panel.Push(Frame({120, 8}, 7));
  EXPECT_THAT(panel.NewLog(), HasSubstr("CenterAvg=7,AvgVal=0,[120,8],(10,0,109,7)"));
}

TEST(Configuration, AReloadMaySwitchOnWhatNeedsAFrameOfItsOwn) {
  Panel panel;
  panel.host[Attr::PanelKind] = 1;
  panel.Start(0, "[else]\nCfg_EnableChildDynamic=1\n[b_dynamic]\nCfg_ClippingMethod=1");
  EXPECT_EQ(panel.Correct(65535), (Flat{65535, 0}));
  panel.host[Attr::ModeWord] = ModeWord::Dynamic;
  ASSERT_EQ(panel.Prepare(0), ResultCode::Ok);
  EXPECT_EQ(panel.Correct(65535), (Flat{13000, 0}));
}

}  // namespace
}  // namespace fpdcalib::test
