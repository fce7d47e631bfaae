/*
 * Runs defect series from pushed frames to stored files and checks what they leave behind.
 * DefectDetector pushes ramps of known level, selects them into pair files under dftframes and
 * generates the template, whose marked pixels and lines are read back as sets of pixel or line
 * indices. A test zeroes pixels in its exposures and expects the same indices in the result. The
 * order is Prepare, PrepareDefectTemplate, then Push and SelectDefectFrame for each frame, then
 * GenerateDefectTemplate. Further tests cover the reports, the gain template made from the same
 * frames, and merging, which needs no series.
 */
#include <set>

#include "engine/series/series_detector.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr Size kSize{64, 48};
constexpr wchar_t kTemplate[] = L"defect_64x48.dft";
constexpr wchar_t kGainTemplate[] = L"gain_64x48.gn";

/// Two doses in three frames, and a find method that does not need noise.
constexpr char kShortSeries[] =
    "[gain]\nCfg_CalcGainValueMethod=3\n"
    "[defect]\nCfg_DoseCount=2\nCfg_FramesOfHighestDose=2\nCfg_FindMethod=11\n"
    "Cfg_StdHardCut1Min=500\nCfg_StdHardCut1Min2=500\n";

/// Pixel indices.
using Defects = std::set<int>;

// Row-major index, with the row as the first argument: At(5, 9) is 5 * 64 + 9 = 329.
constexpr int At(int y, int x) { return y * kSize.width + x; }

// Works for pixel maps and for line flags alike: the result holds pixel indices for the former and
// row or column numbers for the latter.
Defects Marked(const std::vector<uint8_t>& flags) {
  Defects marked;
  for (int i = 0; i < std::ssize(flags); ++i) {
    if (flags[i] != 0) marked.insert(i);
  }
  return marked;
}

/// A panel whose dark frame is Ramp(1000).
class DefectDetector : public SeriesDetector {
 public:
  // The extra keys are appended while the [defect] section is still open, so keys for another
  // section must bring their own header. They may repeat a key of kShortSeries, and the tests rely
  // on the later value, as with Cfg_DoseCount=16.
  explicit DefectDetector(uint32_t productId, const Attributes& attributes = PairedAcquisition(),
                          const std::string& moreKeys = {})
      : SeriesDetector(productId, kSize, attributes, kShortSeries + moreKeys) {}

  // Prepare has to come first because it selects the templates and the corrections. Calling Begin
  // again restarts the count at zero but leaves the frame files of the earlier series in place.
  void Begin(uint32_t option = 0) {
    RequireOk(Prepare(option));
    RequireOk(calibration->PrepareDefectTemplate());
  }

  // The dose is the signal above the dark frame: dose 4000 gives Ramp(5000), and taking away
  // Ramp(1000) leaves 4000 at each live pixel. Dead pixels read zero whatever the dose.
  Frame Exposure(int dose, const Defects& dead = {}) const {
    Frame frame = Ramp(1000 + dose);
    for (const int index : dead) frame.Pixels()[index] = 0;
    return frame;
  }

  /// All frames of the series, each after its dark frame.
  void SelectAll(const Defects& dead = {}) {
    // Index 0 is the single frame of the lower dose, and 1 and 2 are the two frames of the
    // highest. The dark frame goes first because the default mode pairs a light frame with the
    // dark one before it.
    for (int index = 0; const int dose : {1000, 4000, 4010}) {
      Push(Ramp(1000), ImageType::Dark);
      Push(Exposure(dose, dead));
      RequireOk(calibration->SelectDefectFrame(index++));
    }
  }

  // Returns the result of the generation alone, since the earlier steps are required to succeed.
  // It may be called repeatedly on one detector, and then the second run meets the template of the
  // first.
  ResultCode RunSeries(const Defects& dead = {}) {
    Begin();
    SelectAll(dead);
    return calibration->GenerateDefectTemplate();
  }

  uint32_t Progress() { return host[Attr::DefectFramesSelected]; }
};

// Whatever order the frames arrive in, and whether the dark level comes from a frame or from a
// template, the pair file must hold the uncorrected light frame in block 0 and the dark frame in
// block 1.
TEST(DefectSeries, StoresTheRawLightFrameWithItsDarkOnEveryPushPath) {
  using enum ImageType;
  struct Case {
    const char* path;
    uint32_t product;
    Attributes attributes;
    uint32_t option;
    std::vector<ImageType> frames;
    const wchar_t* darkTemplate;
  };
  const uint32_t fromTemplate = CorrectOption::TemplateOffset;
  const uint32_t paired = CorrectOption::PairedOffset;
  const Case cases[] = {
      {"default", 29, {}, fromTemplate, {Light}, L"offset_64x48.off"},
      {"default, paired", 29, {}, paired, {Light, Dark}, nullptr},
      {"continuous", 48, Continuous(), fromTemplate, {Light}, L"offset_64x48_129_0.off"},
      {"continuous, paired", 48, Continuous(), paired, {Light, Dark}, nullptr},
      {"light first", 80, PairedAcquisition(), paired, {Light, ExposureLine}, nullptr},
      {"dark first", 72, PairedAcquisition(), 0, {Dark, Light}, nullptr},
      {"exposure line",
       72,
       ExpLineAcquisition(0),
       fromTemplate,
       {Dark, Light},
       L"offset_64x48_freesync.off"},
      {"exposure line, paired", 72, ExpLineAcquisition(0), paired, {Light, ExposureLine}, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DefectDetector detector(c.product, c.attributes);
    // With raw access the blocks are stored unscrambled. Without it the pixel comparisons below
    // would fail.
    detector.host[Attr::DebugWord] = DebugWord::RawAccess;
    // The template must exist before Begin, whose Prepare selects the templates for the
    // corrections.
    if (c.darkTemplate) WriteOffsetTemplate(detector.Path(c.darkTemplate), {detector.Ramp(1000)});
    detector.Begin(c.option);
    for (const ImageType type : c.frames) {
      // Dose 0 yields Ramp(1000), so each frame that is not a light one serves as the dark frame.
      detector.Push(detector.Exposure(type == Light ? 4000 : 0), type);
    }
    // A pair of pushes must hand the host one image, not two.
    ASSERT_EQ(detector.host.received.size(), 1U);
    ASSERT_EQ(detector->SelectDefectFrame(1), ResultCode::Ok);

    // File numbers start at one, so index 1 is stored as 2.dff.
    const StoredFile file = detector.Stored(L"dftframes/2.dff");
    EXPECT_TRUE(file.Block(0) == PixelsOf({detector.Ramp(5000)}));
    EXPECT_TRUE(file.Block(1) == PixelsOf({detector.Ramp(1000)}));
  }
}

// Three frames are needed, so the valid indices are 0 to 2. ClearDosePoint is refused here even
// while the series runs. Product 61 accepts it in a test below.
TEST(DefectSeries, CountsEachIndexOnceAndWaitsForAllOfThem) {
  DefectDetector detector(72);
  detector.SetHeaderAttributes();
  EXPECT_EQ(detector->SelectDefectFrame(0), ResultCode::WrongState);
  EXPECT_EQ(detector->GenerateDefectTemplate(), ResultCode::WrongState);
  detector.Begin();
  EXPECT_EQ(detector->SelectDefectFrame(-1), ResultCode::InvalidArgument);
  EXPECT_EQ(detector->SelectDefectFrame(3), ResultCode::InvalidArgument);
  EXPECT_EQ(detector->ClearDosePoint(0), ResultCode::WrongState);
  // Index 2 is chosen twice but replaces its own file, so the progress is 2, and index 1 is still
  // missing.
  for (const int index : {0, 2, 2}) ASSERT_EQ(detector->SelectDefectFrame(index), ResultCode::Ok);
  EXPECT_EQ(detector.Progress(), 2U);
  EXPECT_EQ(detector->GenerateDefectTemplate(), ResultCode::FramesMissing);

  const StoredFile file = detector.Stored(L"dftframes/3.dff");
  EXPECT_EQ(file.TypeName(), "defect frames");
  // The 1 at byte 1022 marks scrambled blocks, because raw access has not been granted here.
  EXPECT_EQ(file.Settings(),
            BytesOf({{398, 72}, {402, 64}, {404, 48}, {406, 3}, {407, 7}, {1022, 1}}));

  FakeSystem system;
  system.FillDisk();
  // A failed write must not count as a selected frame, so the progress stays at 2.
  EXPECT_EQ(detector->SelectDefectFrame(1), ResultCode::WriteFailed);
  EXPECT_EQ(detector.Progress(), 2U);
  for (const char* line :
       {"[info] Prepared for generation of defect template.",
        "[info] Selected the lately frame for generation of defect template.",
        "[alarm] Failed to select the lately frame for generation of defect template...(37)",
        "[alarm] Failed to generate defect template...(3005)"}) {
    EXPECT_TRUE(detector.Logged(line)) << line;
  }
}

// The limit itself is still allowed: a flat 30000 holds no bright pixel. Pixel (5, 1) lies in the
// two dummy columns on the left and is ignored, so only (5, 2) counts, and one is permitted.
TEST(DefectSeries, RefusesAFrameWithTooManyBrightPixelsInsideTheMargins) {
  Attributes attributes = PairedAcquisition();
  attributes[Attr::DummyLeft] = 2;
  DefectDetector detector(72, attributes, "Cfg_MaxCountOfTooHigh=1\nCfg_StdHardCut1Max=30000");
  detector.Begin();
  Frame frame(kSize, 30000);
  frame(5, 1) = frame(5, 2) = 30001;
  detector.Push(frame);
  EXPECT_EQ(detector->SelectDefectFrame(0), ResultCode::Ok);

  // The last pixel of the frame is inside the margins and makes the count two. The frame is
  // refused before anything is written or counted.
  frame(47, 63) = 30001;
  detector.Push(frame);
  EXPECT_EQ(detector->SelectDefectFrame(1), ResultCode::TooManyHighPixels);
  EXPECT_FALSE(detector.Has(L"dftframes/2.dff"));
  EXPECT_EQ(detector.Progress(), 1U);
}

// Here an index stands for one member of a pair: six indices cover three files, the even ones
// light and the odd ones dark. Index 4 and index 5 both go to file 4 / 2 + 1 = 3.
TEST(DefectSeries, PairedProductsFillEachFileOneMemberAtATime) {
  DefectDetector detector(61, Continuous(), "Cfg_MaxCountOfTooHigh=0");
  detector.host[Attr::DebugWord] = DebugWord::RawAccess;
  detector.Begin();
  const auto select = [&](int index, uint16_t level) {
    detector.PushFlat(level);
    return detector->SelectDefectFrame(index);
  };
  // The frames are flat, so the last pixel of a block is enough to tell which push filled it.
  const auto members = [&] {
    const StoredFile file = detector.Stored(L"dftframes/3.dff");
    return std::pair<int, int>(file.Block(0).back(), file.Block(1).back());
  };
  // The first member of a new file fills both blocks, and the second later overwrites its own.
  ASSERT_EQ(select(4, 5000), ResultCode::Ok);
  EXPECT_EQ(members(), std::pair(5000, 5000));
  EXPECT_EQ(select(4, 65535), ResultCode::TooManyHighPixels);
  ASSERT_EQ(select(5, 65535), ResultCode::Ok);  // The dark member is not tested.
  // A new light member must leave the dark one as it was, hence 6000 beside 65535.
  ASSERT_EQ(select(4, 6000), ResultCode::Ok);
  EXPECT_EQ(members(), std::pair(6000, 65535));
  EXPECT_EQ(select(6, 5000), ResultCode::InvalidArgument);

  // A file that is scrambled otherwise than it would be now starts afresh.
  detector.host[Attr::DebugWord] = 0;
  // The existing file is raw, but this write is to be scrambled, so the old members are given up
  // and both blocks get the new frame. The switch back to raw access does the same again with
  // 7000.
  ASSERT_EQ(select(5, 1000), ResultCode::Ok);
  detector.host[Attr::DebugWord] = DebugWord::RawAccess;
  ASSERT_EQ(select(4, 7000), ResultCode::Ok);
  EXPECT_EQ(members(), std::pair(7000, 7000));
}

// The two doses hold 1 and 2 pairs, which makes 2 and 4 selected members. Clearing dose 0 takes
// the progress from 6 to 4, and clearing dose 1 later takes it from 6 to 2.
TEST(DefectSeries, PairedProductsClearADoseAndReloadAWholePair) {
  DefectDetector detector(61, Continuous());
  detector.Begin();
  for (int index = 0; index < 6; ++index) RequireOk(detector->SelectDefectFrame(index));
  EXPECT_EQ(detector->ClearDosePoint(2), ResultCode::InvalidArgument);
  ASSERT_EQ(detector->ClearDosePoint(0), ResultCode::Ok);
  EXPECT_EQ(detector.Progress(), 4U);

  ImageInfo info{};
  // Clearing left the file on disk, so it can be loaded again. The index now counts whole pairs,
  // from 0 to 2, and one call restores both members.
  ASSERT_EQ(detector->LoadTemporaryDefectData(0, nullptr, 0, &info), ResultCode::Ok);
  EXPECT_EQ(detector.Progress(), 6U);
  EXPECT_EQ(detector->LoadTemporaryDefectData(3, nullptr, 0, &info), ResultCode::InvalidArgument);
  ASSERT_EQ(detector->ClearDosePoint(1), ResultCode::Ok);
  EXPECT_EQ(detector.Progress(), 2U);
}

// The second Begin sets the progress to zero, but the files of the first series remain. Loading
// all three of them makes the series complete again without a single new frame.
TEST(DefectSeries, GoesOnFromTheFramesOfAnEarlierSeries) {
  DefectDetector detector(72, PairedAcquisition(), "[else]\nCfg_EnableCalcAvgValueOfImage=1");
  detector.Begin();
  detector.SelectAll({At(9, 7)});
  detector.Begin();
  EXPECT_EQ(detector.Progress(), 0U);

  Frame image(kSize);
  const auto bytes = static_cast<int32_t>(image.Bytes().size());
  ImageInfo info{};
  // A value other than zero shows that the load really resets the flags.
  info.correctionFlags = 5;
  ASSERT_EQ(detector->LoadTemporaryDefectData(1, image.Data(), bytes, &info), ResultCode::Ok);
  // The loaded image is offset-corrected: 5000 - 1000 plus the base of 100 gives 4100, and the
  // dead pixel comes back as 0. The mean is 4100 * 3071 / 3072, about 4098.67, cut down to 4098.
  Frame expected(kSize, 4100);
  expected(9, 7) = 0;
  EXPECT_EQ(image, expected);
  EXPECT_EQ(std::tuple(+info.correctionFlags, +info.keyAreaMean, +info.frameMean),
            std::tuple(0U, 4098, 4098));

  // The buffer size is checked, and one pixel too few is refused. The image may be left out, but
  // the info may not.
  EXPECT_EQ(detector->LoadTemporaryDefectData(0, image.Data(), bytes - 2, &info),
            ResultCode::InvalidArgument);
  EXPECT_EQ(detector->LoadTemporaryDefectData(0, nullptr, 0, nullptr), ResultCode::InvalidArgument);
  for (const int index : {0, 2}) {
    ASSERT_EQ(detector->LoadTemporaryDefectData(index, nullptr, 0, &info), ResultCode::Ok);
  }
  EXPECT_EQ(+info.keyAreaMean, 0);
  ASSERT_EQ(detector->GenerateDefectTemplate(), ResultCode::Ok);
  EXPECT_THAT(Marked(detector.Stored(kTemplate).Block<uint8_t>()), ElementsAre(At(9, 7)));
  EXPECT_TRUE(detector.Logged("[info] Loaded temporary defect data."));
}

TEST(DefectSeries, DoesNotReloadAFileThatIsNotAPairOfItsSize) {
  DefectDetector detector(72);
  detector.Begin();
  // No frame has been selected, so the folder for the hand-made files has to be created here.
  detector.folder.MakeFolder(Detector::InSubset(L"dftframes"));
  const Frame frame(kSize);
  const Frame small({8, 8});
  const auto load = [&](std::wstring_view type, Size size,
                        std::initializer_list<std::span<const std::byte>> blocks) {
    CCommonTemplateFile file(type);
    RequireOk(file.SetData(size, blocks));
    RequireOk(file.Save(detector.Path(L"dftframes/1.dff"), true));
    ImageInfo info{};
    return detector->LoadTemporaryDefectData(0, nullptr, 0, &info);
  };
  // The four files fail one by one on their type, their size, a missing dark block and a dark
  // block of the wrong size. The size 48 x 64 has as many pixels as 64 x 48, so comparing byte
  // counts alone would not notice it.
  EXPECT_THAT((std::vector{load(L"offset", kSize, {frame.Bytes(), frame.Bytes()}),
                           load(L"defect frames", {48, 64}, {frame.Bytes(), frame.Bytes()}),
                           load(L"defect frames", kSize, {frame.Bytes()}),
                           load(L"defect frames", kSize, {frame.Bytes(), small.Bytes()})}),
              Each(ResultCode::InternalError));
  EXPECT_EQ(detector.Progress(), 0U);
  EXPECT_TRUE(detector.Logged("[alarm] Failed to load temporary defect data...(3001)"));
}

// Split readout judges the columns of each half separately. Column 30 is dead in rows 24 to 47
// only: in the upper half just its crossing with row 11 is dead, 1 of 24 and well under 40
// percent, while the lower half is dead throughout.
TEST(DefectTemplate, HoldsThePixelsAndLinesThatWereFoundButNotTheChamfer) {
  DefectDetector detector(72, PairedAcquisition(),
                          "Cfg_MaxBadPointsInLinePercent=40\n[else]\nCfg_ChamferingLength=2");
  detector.SetHeaderAttributes();
  detector.host[Attr::SplitReadout] = 1;
  Defects dead = {At(5, 9)};
  for (int x = 0; x < 64; ++x) dead.insert(At(11, x));
  for (int y = 24; y < 48; ++y) dead.insert(At(y, 30));
  Defects withCorner = dead;
  // Pixel (0, 1) is dead as well but belongs to the chamfer of length 2, so the template must not
  // contain it.
  withCorner.insert(At(0, 1));
  ASSERT_EQ(detector.RunSeries(withCorner), ResultCode::Ok);

  const StoredFile file = detector.Stored(kTemplate);
  EXPECT_EQ(file.TypeName(), "defect");
  EXPECT_EQ(
      file.Settings(),
      BytesOf(
          {{398, 72}, {402, 64}, {404, 48}, {406, 1}, {407, 3}, {408, 7}, {409, 40}, {410, 9}}));
  EXPECT_EQ(Marked(file.Block<uint8_t>(0)), dead);
  // Block 1 flags rows, block 2 the columns of the upper half and block 3 those of the lower half.
  EXPECT_EQ(Marked(file.Block<uint8_t>(1)), Defects{11});
  EXPECT_EQ(Marked(file.Block<uint8_t>(2)), Defects{});
  EXPECT_EQ(Marked(file.Block<uint8_t>(3)), Defects{30});
  EXPECT_THAT(detector.Read(L"defect_64x48.txt"), HasSubstr("Full Class0:\t1\r\n"));
  EXPECT_THAT(detector.folder.List(L"Correct/Default"),
              ElementsAre("defect_64x48.dft", "defect_64x48.txt", "dftframes"));
  EXPECT_TRUE(detector.Logged("[info] Generated defect template."));
  EXPECT_THAT(detector.Log(), Not(HasSubstr("[warn]")));
}

TEST(DefectTemplate, BacksUpItsPredecessorAndReportsWhatIsNew) {
  Attributes attributes = PairedAcquisition();
  attributes[Attr::InfoDummyTop] = 2;
  DefectDetector detector(72, attributes, "Cfg_EnableDefectDetailCoordinates=1");
  ASSERT_EQ(detector.RunSeries({At(5, 9)}), ResultCode::Ok);
  const std::string first = detector.Read(kTemplate);
  ASSERT_EQ(detector.RunSeries({At(1, 20), At(5, 9), At(30, 40)}), ResultCode::Ok);

  EXPECT_TRUE(detector.Read(L"defect_64x48.dft.bak") == first);
  EXPECT_THAT(detector.Read(L"defect_64x48.xy"), HasSubstr(": 2\r\n5,9\r\n30,40\r\n"));
  EXPECT_THAT(detector.Read(L"defect_64x48.add"), HasSubstr(": 1\r\n30,40\r\n"));
}

TEST(DefectTemplate, ReportsTheLowerColumnsAsNewWhenItsPredecessorHadNoLowerHalf) {
  DefectDetector detector(72, PairedAcquisition(), "Cfg_EnableDefectDetailCoordinates=1");
  ASSERT_EQ(detector.RunSeries(), ResultCode::Ok);
  // The readout is split between the two runs, so the old template has no lower columns to compare
  // with. Column 30 must count as new at the bottom and nothing at the top.
  detector.host[Attr::SplitReadout] = 1;
  Defects lowerColumn;
  for (int y = 24; y < 48; ++y) lowerColumn.insert(At(y, 30));
  ASSERT_EQ(detector.RunSeries(lowerColumn), ResultCode::Ok);

  EXPECT_THAT(detector.Read(L"defect_64x48.add"),
              HasSubstr("(top) in format 'column_id': 0\r\n"
                        "Count of additional defect columns(bottom) in format 'column_id': 1\r\n"
                        "30\r\n"));
}

// The three cases show the order of the writes: backup, template, report. A failure in the first
// two leaves the old template in place, while a failed report comes after the new one has replaced
// it. No gain template may follow in any of them, although it is enabled.
TEST(DefectTemplate, ReportsEveryFailedWriteAndThenWritesNoGainTemplate) {
  struct Case {
    const wchar_t* failingFile;
    ResultCode result;
    bool keepsOldTemplate;
  };
  for (const Case& c : {Case{L".dft.bak", ResultCode::WriteFailed, true},
                        Case{L".dft", ResultCode::InternalError, true},
                        Case{L".txt", ResultCode::InternalError, false}}) {
    DefectDetector detector(72, PairedAcquisition(), "Cfg_EnableGenGainByDefect=1");
    detector.Write(kTemplate, "old");
    FakeSystem system;
    // Only the named file fails, so the frames of the series can still be stored.
    system.FillDisk(c.failingFile);
    EXPECT_EQ(detector.RunSeries(), c.result);
    EXPECT_EQ(detector.Read(kTemplate) == "old", c.keepsOldTemplate);
    EXPECT_FALSE(detector.Has(kGainTemplate));
    EXPECT_EQ(detector.Logged("[alarm] Failed to backup the old defect template!"),
              c.result == ResultCode::WriteFailed);
  }
}

TEST(DefectTemplate, TranslatesTheFailuresOfTheSearch) {
  DefectDetector damaged(72);
  damaged.Begin();
  damaged.SelectAll();
  // The file is overwritten after its selection, so the count is complete and the damage is met
  // only when the search reads the frames.
  damaged.Write(L"dftframes/2.dff", "damaged");
  EXPECT_EQ(damaged->GenerateDefectTemplate(), ResultCode::Failed);
  EXPECT_TRUE(damaged.Logged("[debug] Failed to find defect points...(2)"));
  EXPECT_FALSE(damaged.Has(kTemplate));

  DefectDetector tooManyDoses(72, PairedAcquisition(), "Cfg_DoseCount=16");
  tooManyDoses.Begin();
  // Sixteen doses with two frames of the highest need 15 + 2 = 17 frames. Setting the host's count
  // directly passes the check for missing frames without 17 selections, and then the search
  // refuses the number of doses.
  tooManyDoses.host[Attr::DefectFramesSelected] = 17;
  EXPECT_EQ(tooManyDoses->GenerateDefectTemplate(), ResultCode::InvalidArgument);
}

TEST(DefectTemplate, WarnsWhenTheHardCutCondemnsTheWholePanel) {
  // The doses reach no more than about 4100, so a minimum of 5000 marks each pixel. The generation
  // must still succeed and merely warn.
  DefectDetector detector(72, PairedAcquisition(), "Cfg_StdHardCut1Min=5000");
  EXPECT_EQ(detector.RunSeries(), ResultCode::Ok);
  EXPECT_THAT(detector.Log(), HasSubstr("[warn] Every pixel is marked as defective"));
}

// With a grid length of 0 the cells come from the readout attributes, and without those the search
// cannot begin. Blocks 16 wide and bands 24 high divide 64 x 48 into 4 * 2 = 8 cells, from
// (0,0,15,23) to (48,24,63,47), with inclusive corners.
TEST(DefectTemplate, SearchesGridCellsOfTheReadOutGeometry) {
  const char* keys =
      "Cfg_EnablePreGridPartition=1\nCfg_EnableOutputGridPartition=1\nCfg_GridLength=0";
  DefectDetector unknownGeometry(72, PairedAcquisition(), keys);
  EXPECT_EQ(unknownGeometry.RunSeries(), ResultCode::InternalError);
  EXPECT_TRUE(unknownGeometry.Logged("[debug] Failed to initialize grid-parts!"));

  Attributes attributes = PairedAcquisition();
  attributes.insert({{Attr::ReadoutBlockWidth, 16},
                     {Attr::GateBandHeight, 24},
                     {Attr::DebugWord, DebugWord::Details}});
  DefectDetector detector(72, attributes, keys);
  ASSERT_EQ(detector.RunSeries({At(5, 9), At(30, 40)}), ResultCode::Ok);
  EXPECT_THAT(Marked(detector.Stored(kTemplate).Block<uint8_t>()),
              ElementsAre(At(5, 9), At(30, 40)));
  EXPECT_TRUE(detector.Logged("[debug] #1 (0,0,63,47)=8= (0,0,15,23)(48,24,63,47)"));
  EXPECT_TRUE(detector.Logged("[debug] Flock(0:0)...(2)"));
  EXPECT_THAT(detector.Log(), Not(HasSubstr("...(0)")));
}

TEST(GainByDefect, IsTheMeanOfTheHighestDose) {
  DefectDetector detector(72, PairedAcquisition(), "Cfg_EnableGenGainByDefect=1");
  detector.SetHeaderAttributes();
  ASSERT_EQ(detector.RunSeries({At(5, 9)}), ResultCode::Ok);

  // The frames at 4000 and 4010 average 4005, and the base of 100 makes 4105. The lower dose has
  // no part in it. The dead pixel is raised to 101, one above the base.
  Frame expected(kSize, 4105);
  expected(5, 9) = 101;
  const StoredFile file = detector.Stored(kGainTemplate);
  EXPECT_TRUE(file.Block() == PixelsOf({expected}));
  EXPECT_EQ(file.Settings(), detector.GainHeader(4105));
  EXPECT_TRUE(detector.Logged("[info] Generated gain template while generating defect template."));

  FakeSystem system;
  system.FillDisk(L".gn");
  // The gain template is a by-product: when its write fails, the defect template still succeeds
  // and the log has a warning.
  EXPECT_EQ(detector->GenerateDefectTemplate(), ResultCode::Ok);
  EXPECT_TRUE(detector.Logged(
      "[warn] Failed to generate gain template while generating defect template...(3001)"));
}

TEST(GainByDefect, DualFrameProductSetsTheLastFrameAside) {
  EXPECT_EQ(DefectDetector(45).RunSeries(), ResultCode::Ok) << "also without a gain template";

  DefectDetector detector(45, PairedAcquisition(),
                          "Cfg_EnableGenGainByDefect=1\n[gain]\nCfg_FixedGainReferenceVal=8100");
  ASSERT_EQ(detector.RunSeries(), ResultCode::Ok);
  // The first plane is made from the frame at 4000 alone, giving 4100. The frame set aside is
  // gain-corrected with it: 4010 * (8100 - 100) / (4100 - 100) + 100 = 8120.
  EXPECT_TRUE(detector.Stored(kGainTemplate).Block() ==
              PixelsOf({Frame(kSize, 4100), Frame(kSize, 100 + 4010 * 2)}));
}

TEST(DefectTemplate, ExpLineModeTakesItsDarkLevelFromThePreOffsetTemplate) {
  constexpr wchar_t kPreOffset[] = L"offset_64x48_freesync.off";
  DefectDetector detector(72, ExpLineAcquisition(ExpLineSubMode::Defect),
                          "Cfg_EnableGenGainByDefect=1");
  RequireOk(detector.Prepare(0));
  // The pre-offset template is checked before the state of the series, so the result is
  // TemplateMissing and not WrongState.
  EXPECT_EQ(detector->GenerateDefectTemplate(), ResultCode::TemplateMissing) << "before a series";
  EXPECT_EQ(detector.RunSeries(), ResultCode::TemplateMissing);
  EXPECT_TRUE(detector.Logged("[warn] Failed to load pre-offset template."));
  // The sides are swapped, so the number of pixels is right but the size is not.
  WriteOffsetTemplate(detector.Path(kPreOffset), {Frame({48, 64})});
  EXPECT_EQ(detector->GenerateDefectTemplate(), ResultCode::TemplateUnusable);

  // This dark level is 300 above that of the pushed dark frames, so the gain falls from 4105 to
  // 3805. That shows which of the two was subtracted.
  WriteOffsetTemplate(detector.Path(kPreOffset), {detector.Ramp(1300)});
  ASSERT_EQ(detector->GenerateDefectTemplate(), ResultCode::Ok);
  EXPECT_THAT(detector.Stored(kGainTemplate).Block(), Each(4105 - 300));

  // The sub-mode is read again at generation, so the same stored frames now use their own dark
  // blocks.
  detector.host[Attr::ExpLineSubMode] = 0;
  ASSERT_EQ(detector->GenerateDefectTemplate(), ResultCode::Ok);
  EXPECT_THAT(detector.Stored(kGainTemplate).Block(), Each(4105));
}

// The path buffer serves both ways: it names the template to merge, and it receives the name of
// the merged file if there is one. With no factory or user-edited template beside it there is
// nothing to merge, so the name stays and the count is that of the template alone.
TEST(DefectMerge, HandsBackTheNameOfTheMergedFileOnlyWhenItWritesOne) {
  DefectDetector detector(72);
  const auto write = [&](const wchar_t* name, int index) {
    Map map(kSize);
    map.Pixels()[index] = kMarked;
    WriteDefectTemplate(detector.Path(name), map);
  };
  wchar_t path[kPathCapacity] = {};
  // copy adds no terminator. The zeroed buffer provides it, and for this the last element must
  // stay free.
  detector.Path(L"other.dft").copy(path, kPathCapacity - 1);
  uint32_t count = 0;
  EXPECT_EQ(detector->MergeDefectTemplates(path, &count), ResultCode::TemplateMissing);
  EXPECT_TRUE(detector.Logged("[alarm] Failed to merge defect templates...(14)"));
  detector.Write(L"other.dft", "damaged");
  EXPECT_EQ(detector->MergeDefectTemplates(path, &count), ResultCode::TemplateUnusable);
  EXPECT_EQ(detector->MergeDefectTemplates(path, nullptr), ResultCode::InvalidArgument);
  EXPECT_EQ(detector->MergeDefectTemplates(nullptr, &count), ResultCode::InvalidArgument);
  // The buffer is read no further than its capacity.
  std::vector<wchar_t> longest(kPathCapacity, L'a');
  EXPECT_EQ(detector->MergeDefectTemplates(longest.data(), &count), ResultCode::InvalidArgument);
  // With a terminator in the last element the same text is a valid name, though of a file that
  // does not exist.
  longest.back() = L'\0';
  EXPECT_EQ(detector->MergeDefectTemplates(longest.data(), &count), ResultCode::TemplateMissing);

  write(L"other.dft", At(5, 9));
  ASSERT_EQ(detector->MergeDefectTemplates(path, &count), ResultCode::Ok);
  EXPECT_EQ(path, detector.Path(L"other.dft"));
  EXPECT_EQ(count, 1U);

  // Each file marks a different pixel, so a count of 3 proves that all three were merged.
  write(L"factory_defect_64x48.dft", At(6, 20));
  write(L"useredit_defect_64x48.dft", At(7, 30));
  ASSERT_EQ(detector->MergeDefectTemplates(path, &count), ResultCode::Ok);
  EXPECT_EQ(path, detector.Path(L"merge_defect_64x48.dft"));
  EXPECT_EQ(count, 3U);
  EXPECT_THAT(Marked(detector.Stored(L"merge_defect_64x48.dft").Block<uint8_t>()),
              ElementsAre(At(5, 9), At(6, 20), At(7, 30)));
  EXPECT_TRUE(detector.Logged("[info] Merged defect templates."));
}

}  // namespace
}  // namespace fpdcalib::test
