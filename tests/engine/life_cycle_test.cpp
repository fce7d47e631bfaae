/*
 * Takes a calibration object through its states: in service after a good Initialize, out of
 * service after certain failures, held by a running series, and finally destroyed. A test provokes
 * a change of state, then looks at the result code, the new log lines or a corrected pixel. That
 * pixel tells which template is loaded: a flat 1500 gives 600 with the offset template, 2900 with
 * the gain template and 1500 with neither. NewLog is also called just to drop earlier lines, so
 * its place among the calls matters.
 */
#include "engine/panel.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

using enum ResultCode;

// The probe also sets the level to 0, so it does not suit a test that has raised the level before.
bool IsInService(Panel& panel) { return panel->SetLogLevel(0) == Ok; }

TEST(LifeCycle, LogsItsWayFromInitializeToDestruction) {
  Panel panel;
  // Path() ends in a separator. Without it, Initialize has to add one itself, or Correct/Küche
  // would not lie inside the folder.
  const std::wstring withoutSeparator =
      panel.folder.Path().substr(0, panel.folder.Path().size() - 1);
  ASSERT_EQ(panel->Initialize(&panel.host, 32, 24, 32, 24, withoutSeparator.c_str(), L"Küche", 1),
            Ok);
  EXPECT_TRUE(panel.folder.Has(L"Correct/Küche"));
  panel.calibration.reset();
  EXPECT_EQ(panel.NewLog(), "[info] " + std::string(54, '#') +
                                "\n"
                                "[info] To set size (0,0)32X24 of 32X24.\n"
                                "[info] Set size.\n"
                                "[info] Switch subset..." +
                                WStringToUtf8(panel.folder.Path(L"Correct/Küche/")) +
                                "\n"
                                "[info] Initialized...\n"
                                "[info] Abort.\n"
                                "[info] Quit calibration.\n"
                                "[info] Abort.\n");
}

TEST(LifeCycle, InitializeRefusesBadArgumentsAndKeepsTheObjectAsItWas) {
  Panel panel;
  panel.Start(CorrectOption::TemplateOffset);
  const std::wstring work = panel.folder.Path();
  const std::wstring missing = panel.folder.Path(L"missing");
  // The first two rows have a frame smaller than the full panel and are refused without a log
  // line; the others log the alarm. 32768 is one more than a signed 16-bit number holds, and level
  // 5 is one above the highest, 4.
  const struct {
    ICalibrationHost* host;
    Size size, full;
    const wchar_t* workDir;
    uint32_t level;
    bool logged = true;
  } cases[] = {
      {&panel.host, {32, 24}, {33, 24}, work.c_str(), 0, false},
      {&panel.host, {32, 24}, {32, 25}, work.c_str(), 0, false},
      {&panel.host, {32, 24}, {31, 24}, work.c_str(), 0},
      {&panel.host, {16, 0}, {16, 0}, work.c_str(), 0},
      {&panel.host, {32768, 1}, {32768, 1}, work.c_str(), 0},
      {&panel.host, {32, 24}, {32, 24}, work.c_str(), 5},
      {&panel.host, {32, 24}, {32, 24}, missing.c_str(), 0},
      {&panel.host, {32, 24}, {32, 24}, nullptr, 0},
      {nullptr, {32, 24}, {32, 24}, work.c_str(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(panel->Initialize(c.host, c.size.width, c.size.height, c.full.width, c.full.height,
                                c.workDir, nullptr, c.level),
              InvalidArgument);
    EXPECT_EQ(panel.NewLog(), c.logged ? "[alarm] Failed to initialize...(20)\n" : "");
  }
  EXPECT_EQ(panel.Correct(1500), (Flat{600, 0x10000}));
}

TEST(LifeCycle, ASecondInitializeTurnsToTheNewHostAndFolder) {
  Panel first;
  Panel second;
  first.Start(CorrectOption::TemplateOffset, "[offset]\nCfg_Base=50");
  second.folder.Write(L"calib.ini", "[else]");
  ASSERT_EQ(first->Initialize(&second.host, 32, 24, 32, 24, second.folder.Path().c_str(), L"", 0),
            Ok);
  // Panel's helpers use their own host and folder, so the object moves to the panel that it now
  // serves. The result 600 instead of 550 then shows that the first folder's base of 50 is gone.
  second.calibration = std::move(first.calibration);

  ASSERT_EQ(second.Prepare(CorrectOption::TemplateOffset), Ok);
  EXPECT_EQ(second.Correct(1500), (Flat{600, 0x10000}));
  EXPECT_EQ(first.NewLog(), "");
}

TEST(LifeCycle, SetLogLevelSilencesWhatLiesBelowIt) {
  Panel panel;
  panel.Start(0);
  EXPECT_EQ(panel->SetLogLevel(1), Ok);
  // At level 3 info lines are gone, this call's own included, but the alarm of the next call still
  // appears; at level 4 that goes too. Two lines remain of five calls.
  EXPECT_EQ(panel->SetLogLevel(3), Ok);
  EXPECT_EQ(panel->SetLogLevel(5), InvalidArgument);
  EXPECT_EQ(panel->SetLogLevel(4), Ok);
  EXPECT_EQ(panel->SetLogLevel(5), InvalidArgument);
  EXPECT_EQ(panel.NewLog(), "[info] Set log level...1.\n[alarm] Failed to set log level...(20)\n");
}

TEST(LifeCycle, AFailedSetSizeTakesTheObjectOutOfServiceUntilOneSucceeds) {
  Panel panel;
  panel.Start(CorrectOption::Gain);
  // A frame wider than its panel is turned away before anything changes, so the gain template
  // stays. The product id 2 below, in contrast, costs the object its service.
  EXPECT_EQ(panel->SetSize(32, 24, 0, 0, 8, 24), InvalidArgument);
  EXPECT_EQ(panel.NewLog(), "");
  EXPECT_EQ(panel.Correct(1500), (Flat{2900, 0x40000}));

  panel.host[Attr::ProductId] = 2;
  panel.NewLog();
  EXPECT_EQ(panel.SetSize({32, 24}), InvalidArgument);
  EXPECT_EQ(panel.NewLog(), "[info] To set size (0,0)32X24 of 32X24.\n");
  EXPECT_FALSE(IsInService(panel));

  panel.host[Attr::ProductId] = kPlainProduct;
  EXPECT_EQ(panel->SetSize(32, 24, 1, 0, 32, 24), InvalidArgument);
  EXPECT_EQ(panel.SetSize({1, 32768}), InvalidArgument);
  ASSERT_EQ(panel.SetSize({32, 24}), Ok);
  EXPECT_EQ(panel.Correct(1500), (Flat{1500, 0})) << "the gain template is unloaded";

  ASSERT_EQ(panel.SetSize({3, 2}), Ok);
  EXPECT_EQ(panel.Correct(Frame({3, 2}, 9)), (Flat{9, 0}));
}

TEST(LifeCycle, SwitchSubsetUnloadsTheTemplatesAndTurnsToTheOtherFolder) {
  Panel panel;
  panel.Start(CorrectOption::Gain);
  // Backslashes and a trailing separator are accepted. The path is given although no template lies
  // there yet, which only Prepare reports.
  ASSERT_EQ(panel->SwitchSubset(L"a\\b\\"), Ok);
  EXPECT_EQ(panel.Correct(1500), (Flat{1500, 0}));
  wchar_t path[kPathCapacity];
  ASSERT_EQ(panel->RetrieveGainTemplatePath(path), Ok);
  EXPECT_EQ(path, panel.folder.Path(L"Correct/a/b/gain_32x24.gn"));
  EXPECT_EQ(panel.Prepare(CorrectOption::Gain), TemplateMissing);

  ASSERT_EQ(panel->SwitchSubset(L""), Ok);
  EXPECT_EQ(panel.Prepare(CorrectOption::Gain), Ok);
}

TEST(LifeCycle, ASubsetFolderThatCannotBeMadeTakesTheObjectOutOfService) {
  Panel panel;
  panel.Start(0);
  panel.folder.Write(L"Correct/file", "");
  EXPECT_EQ(panel->SwitchSubset(L"file"), InternalError);
  EXPECT_EQ(panel.NewLog(), "[alarm] Failed to switch subset...file\n");
  EXPECT_FALSE(IsInService(panel));

  // Bad arguments leave the object as it was, but a subset folder that cannot be made takes it out
  // of service, through Initialize too.
  EXPECT_EQ(panel->Initialize(&panel.host, 32, 24, 32, 24, panel.folder.Path().c_str(), L"file", 0),
            InternalError);
  EXPECT_THAT(panel.NewLog(), HasSubstr("Failed to initialize while switching subset...(3001)"));
  EXPECT_FALSE(IsInService(panel));
}

TEST(LifeCycle, ASeriesHoldsOffChangesUntilItHasEnded) {
  Panel panel;
  panel.Start(CorrectOption::Gain);
  const auto expectRefusals = [&] {
    panel.NewLog();
    EXPECT_EQ(panel.Initialize(), WrongState);
    EXPECT_EQ(panel.SetSize({4, 4}), WrongState);
    EXPECT_EQ(panel->SwitchSubset(L"other"), WrongState);
    EXPECT_EQ(panel.NewLog(),
              "[alarm] Failed to initialize...(5)\n"
              "[info] To set size (0,0)4X4 of 4X4.\n"
              "[alarm] Failed to set size...(5)\n"
              "[alarm] Failed to switch subset...(5)\n");
  };
  ASSERT_EQ(panel->PrepareGridTemplate(), Ok);
  // Does not end the series while the grid template is still to be generated: the refusals last,
  // before and after GenerateGridTemplate, until Abort.
  panel->EndGeneration();
  expectRefusals();
  ASSERT_EQ(panel->GenerateGridTemplate(), Ok);
  expectRefusals();

  panel->Abort();
  EXPECT_EQ(panel.Correct(1500), (Flat{2900, 0x40000})) << "the template stays";
  EXPECT_EQ(panel->SwitchSubset(L"other"), Ok);
}

TEST(LifeCycle, AbortAndSetSizeForgetALightFrameThatWaitsForItsDark) {
  for (const bool abort : {true, false}) {
    Panel panel;
    panel.Start(CorrectOption::PairedOffset);
    ASSERT_FALSE(panel.Correct(9000));
    abort ? panel->Abort() : RequireOk(panel.SetSize(panel.size));
    // Had 9000 still been waiting, 1500 would be taken as its dark and an image would come out.
    // Instead 1500 starts a new pair, and 1500 - 1300 + 100 = 300.
    EXPECT_FALSE(panel.Correct(1500));
    EXPECT_EQ(panel.Correct(1300), (Flat{300, 0x20000}));
  }
}

TEST(LifeCycle, TheIdleTimeSinceTheLastImageOutlivesTheObject) {
  FakeSystem system;
  Panel panel;
  panel.host[Attr::ModeWord] = ModeWord::Continuous;
  panel.Start(0, "[else]\nCfg_MinIdleTimeBeforeGenTempl=10");
  ImageInfo info = Panel::Info(ImageType::Light);
  // 1000 ticks before the 32-bit counter wraps. At tick 8999 the difference is 9999, just short of
  // the 10 seconds; at 9000 it is 10000.
  info.timeTick = UINT32_MAX - 999;
  panel.Correct(1500, info);
  panel.calibration.reset(CreateFpdCalibrationObj());
  EXPECT_THAT(panel.folder.Read(L"Correct/rec.ini"), HasSubstr("4294966296"));

  ASSERT_EQ(panel.Initialize(std::nullopt), Ok);
  system.tickCount = 8999;
  EXPECT_EQ(panel->PreparePreOffsetTemplate(), TooSoon);
  system.tickCount = 9000;
  EXPECT_EQ(panel->PreparePreOffsetTemplate(), Ok);

  system.FillDisk();
  panel.calibration.reset();
  EXPECT_THAT(panel.NewLog(),
              HasSubstr("[warn] Failed to record the capture time of the last image."));
}

TEST(LifeCycle, ADamagedRecordOfTheLastImageIsOnlyAWarning) {
  Panel panel;
  panel.folder.Write(L"Correct/rec.ini", "[params]\nLastImgTimeTick=soon");
  EXPECT_EQ(panel.Initialize(), Ok);
  EXPECT_THAT(panel.NewLog(), HasSubstr("[warn] Fail to read rec.ini\n"));
}

}  // namespace
}  // namespace fpdcalib::test
