/*
 * Runs gain series and checks the template that they store. Selected frames go into a table of
 * dose points with several slots each. Generation averages the slots of a point into one plane and
 * records a target value for it in the header. The order is Prepare, PrepareGainTemplate, then
 * Push and SelectGainFrame for each frame, then GenerateGainTemplate, and BeginSeries and Select
 * shorten it. Later tests change the product or the acquisition mode, which adds a corrected
 * plane, a pre-offset template or the repair of a row.
 */
#include "engine/series/series_detector.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

using ::testing::Each;

constexpr Size kSize{6, 4};
constexpr wchar_t kTemplate[] = L"gain_6x4.gn";

/// Frames arrive offset-corrected, so the series keeps them as they are pushed.
void BeginSeries(SeriesDetector& detector) {
  RequireOk(detector.Prepare(CorrectOption::DetectorPreOffset));
  RequireOk(detector->PrepareGainTemplate());
}

// Selection takes the frame pushed last, so the two calls belong together. The frame slot decides
// where it goes, and choosing a slot again replaces its frame.
void Select(SeriesDetector& detector, int point, int frame, Frame pixels) {
  detector.Push(std::move(pixels));
  RequireOk(detector->SelectGainFrame(point, frame));
}

TEST(GainSeries, AveragesOffsetCorrectedFramesAndRecordsItsSettings) {
  SeriesDetector detector(48, kSize, Continuous(), "[gain]\nCfg_FixedGainReferenceVal=3000");
  detector.SetHeaderAttributes();
  // Both templates must be in place before Prepare, which loads them.
  WriteOffsetTemplate(detector.Path(L"offset_6x4_129_40.off"), {Frame(kSize, 600)});
  WriteGainTemplate(detector.Path(kTemplate), {{Frame(kSize, 200), 9000}});
  ASSERT_EQ(detector.Prepare(CorrectOption::TemplateOffset | CorrectOption::Gain), ResultCode::Ok);
  ASSERT_EQ(detector->PrepareGainTemplate(), ResultCode::Ok);

  // The loaded gain template must not touch the frames of its successor.
  EXPECT_EQ(detector.Push(detector.Ramp(2510)).value().pixels, PixelsOf({detector.Ramp(2010)}));
  ASSERT_EQ(detector->SelectGainFrame(0, 0), ResultCode::Ok);
  // Slot 4 is filled twice, and the 9000 must vanish, so three frames count. They are 2010, 2011
  // and 2011 after the offset, and their mean of 2010.67 is cut down to 2010. The slots need not
  // be adjacent.
  Select(detector, 0, 4, detector.Ramp(9000));
  Select(detector, 0, 4, detector.Ramp(2511));
  Select(detector, 0, 2, detector.Ramp(2511));
  EXPECT_EQ(detector.host[Attr::GainFramesSelected], 3U);
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

  const StoredFile file = detector.Stored(kTemplate);
  EXPECT_EQ(file.TypeName(), "gain");
  EXPECT_EQ(file.Settings(), detector.GainHeader(3000));
  EXPECT_EQ(file.Block(), PixelsOf({detector.Ramp(2010)}));
  for (const char* line : {"[info] Prepared for generation of gain template.",
                           "[info] Push image...Acquired frame of gain/defect template.",
                           "[info] Saved the lately frame for generation of gain template.",
                           "[info] Selected the lately frame for generation of gain template.",
                           "[info] Generated gain template."}) {
    EXPECT_TRUE(detector.Logged(line)) << line;
  }

  // The series outlasts its generation, and EndGeneration.
  detector->EndGeneration();
  // The fourth frame is 2908 - 600 + 100 = 2408 and joins the three from before: (2010 + 2011 +
  // 2011 + 2408) / 4 = 2110.
  Select(detector, 0, 1, detector.Ramp(2908));
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Stored(kTemplate).Block(), PixelsOf({detector.Ramp(2110)}));
}

TEST(GainSeries, MeasuresItsTargetByTheConfiguredMethod) {
  // Two 64 x 64 blocks, at 1000 and 2000, with a 16 x 16 spot of 7000 in the top-right corner. The
  // key area spans columns 61 to 64: three of the left block and one of the right.
  const auto flat = [](int extra) {
    return MakeImage({128, 64}, [=](int y, int x) {
      return extra + (x < 64 ? 1000 : (x >= 112 && y < 16 ? 7000 : 2000));
    });
  };
  const std::string keyArea =
      "[gain]\nCfg_GainKeyAreaBeginX=-3\nCfg_GainKeyAreaEndX=0\n"
      "Cfg_GainKeyAreaBeginY=-4\nCfg_GainKeyAreaEndY=3\n";
  // The two frames differ by 3, so their mean lies 1.5 above flat(0), cut down to 1, which
  // explains the final 1 of the measured targets. Method 0 averages the key area: (3 * 1000 +
  // 2000) / 4 = 1250. Method 2 takes the median: 4096 of the 8192 pixels are at 1000, so the
  // middle falls on 2000. The spot fills one 16 x 16 cell. A fixed reference overrides the method
  // and is stored as it is.
  const std::pair<const char*, int> cases[] = {
      {"Cfg_CalcGainValueMethod=0", 1251},
      {"Cfg_CalcGainValueMethod=2\nCfg_MedianGainGridWidth=16\nCfg_MedianGainGridHeight=16", 2001},
      {"Cfg_CalcGainValueMethod=3", 1001},
      {"Cfg_MedianGainGridWidth=16\nCfg_MedianGainGridHeight=16", 7001},
      {"Cfg_CalcGainValueMethod=9", 2001},
      {"Cfg_CalcGainValueMethod=2\nCfg_FixedGainReferenceVal=300", 300}};
  for (const auto& [keys, target] : cases) {
    SeriesDetector detector(72, {128, 64}, {}, keyArea + keys);
    BeginSeries(detector);
    Select(detector, 0, 0, flat(0));
    Select(detector, 0, 1, flat(3));
    ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok) << keys;
    EXPECT_EQ(detector.Stored(L"gain_128x64.gn").At<uint16_t>(424), target) << keys;
  }
}

TEST(GainSeries, CountsTheChamferAsZeroAndThenFillsItWithTheTarget) {
  SeriesDetector detector(72, kSize, {},
                          "[gain]\nCfg_CalcGainValueMethod=2\n[else]\nCfg_ChamferingLength=2");
  BeginSeries(detector);
  // With six zeros, element 12 of the 24 is the seventh of the others: 2, 3, 7, 8, 9, 10, 12.
  Frame frame = detector.Ramp(1000);
  // The two outer corners get an extreme value, which must neither shift the median nor survive in
  // the template.
  frame(0, 0) = frame(0, 5) = 60000;
  Select(detector, 0, 0, frame);
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

  Pixels expected = PixelsOf({frame});
  // A chamfer of length 2 covers two pixels of the first row and one of the second at either side:
  // 0, 1 and 6 on the left, 4, 5 and 11 on the right. The bottom corners keep their pixels.
  for (const int corner : {0, 1, 4, 5, 6, 11}) expected[corner] = 1012;
  EXPECT_EQ(detector.Stored(kTemplate).At<uint16_t>(424), 1012);
  EXPECT_EQ(detector.Stored(kTemplate).Block(), expected);
}

// In the first case the median of a black frame is 0, and in the second the key area is empty.
// Either way generation must fail before it writes a file.
TEST(GainSeries, FailsWithoutAPositiveTarget) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"[gain]\nCfg_CalcGainValueMethod=2", 0},
      // The key area's corners are the wrong way round.
      {"[gain]\nCfg_CalcGainValueMethod=0\nCfg_GainKeyAreaBeginX=1\nCfg_GainKeyAreaEndX=-2", 1000}};
  for (const auto& [ini, level] : cases) {
    SeriesDetector detector(72, kSize, {}, ini);
    BeginSeries(detector);
    Select(detector, 0, 0, Frame(kSize, level));
    EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::InternalError) << ini;
    EXPECT_FALSE(detector.Has(kTemplate));
  }
}

TEST(GainSeries, KeepsEachDosePointAboveTheOneBefore) {
  SeriesDetector detector(72, {4, 1}, {}, "[gain]\nCfg_MaxGainPoints=3\nCfg_CalcGainValueMethod=0");
  BeginSeries(detector);
  // A pixel must exceed its value in the plane before, and in the first plane the base of 100. So
  // 10 becomes 101, 900 becomes 1001 and 0 becomes 2001. The last column stays at 65535, where
  // there is no room for one more.
  const uint16_t frames[3][4] = {{10, 1000, 1000, 65535}, {2000, 900, 2000, 5}, {3000, 3000, 0, 5}};
  for (int point = 0; point < 3; ++point) {
    // Generation is tried before each selection and must fail as long as a point has no frame.
    EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::FramesMissing);
    Select(detector, point, 0, Frame(ConstFrameView(frames[point], {4, 1})));
  }
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

  const StoredFile file = detector.Stored(L"gain_4x1.gn");
  EXPECT_EQ(file.Block(),
            (Pixels{101, 1000, 1000, 65535, 2000, 1001, 2000, 65535, 3000, 3000, 2001, 65535}));
  // The targets are measured after the raising: the first is (101 + 1000 + 1000 + 65535) / 4, and
  // the second counts 1001 instead of 900. Byte 408 holds the base and byte 410 the number of
  // points.
  EXPECT_EQ(file.Settings(), BytesOf({{398, 72},
                                      {402, 4},
                                      {404, 1},
                                      {408, 100},
                                      {410, 3},
                                      {422, 5000},
                                      {424, 67636 / 4},
                                      {426, 5000},
                                      {428, 70536 / 4},
                                      {430, 5000},
                                      {432, 73536 / 4}}));
}

// The header must show the raised base of 1. Black pixels have to exceed it and so become 2.
TEST(GainSeries, RaisesABaseOfZeroToOne) {
  SeriesDetector detector(72, kSize, {},
                          "[offset]\nCfg_Base=0\n[gain]\nCfg_FixedGainReferenceVal=9");
  BeginSeries(detector);
  Select(detector, 0, 0, Frame(kSize, 0));
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Stored(kTemplate).At<uint16_t>(408), 1);
  EXPECT_THAT(detector.Stored(kTemplate).Block(), Each(2));
}

TEST(GainSeries, HoldsAtMost64DosePoints) {
  for (const int points : {64, 65}) {
    SeriesDetector detector(
        72, kSize, {},
        "[gain]\nCfg_FixedGainReferenceVal=9\nCfg_MaxGainPoints=" + std::to_string(points));
    // A file in the folder's place spares the disk a write for each point.
    detector.Write(L"gainframes", "");
    BeginSeries(detector);
    // Selecting the 65th point still succeeds, and only the generation refuses it. The equal
    // frames are no obstacle, because each plane is raised above the one before.
    for (int point = 0; point < points; ++point) Select(detector, point, 0, Frame(kSize, 500));
    EXPECT_EQ(detector->GenerateGainTemplate(),
              points == 64 ? ResultCode::Ok : ResultCode::InternalError);
  }
}

TEST(GainSeries, ChecksItsIndicesAndClearsOnePointAtATime) {
  SeriesDetector detector(
      72, kSize, {},
      "[gain]\nCfg_MaxGainPoints=3\nCfg_MaxGainFramesInPoint=2\nCfg_CalcGainValueMethod=0");
  EXPECT_EQ(detector->SelectGainFrame(-1, 0), ResultCode::WrongState);
  EXPECT_EQ(detector->ClearDosePoint(0), ResultCode::WrongState);
  BeginSeries(detector);
  // Point -1 with frame 0 is a call of its own: a running series answers -3, whereas the same
  // point with frame 1 is an invalid argument.
  EXPECT_EQ(static_cast<int32_t>(detector->SelectGainFrame(-1, 0)), -3);
  for (const auto& [point, frame] : {std::pair{-1, 1}, {-2, 0}, {3, 0}, {0, -1}, {0, 2}}) {
    EXPECT_EQ(detector->SelectGainFrame(point, frame), ResultCode::InvalidArgument);
  }
  EXPECT_EQ(detector->ClearDosePoint(-1), ResultCode::InvalidArgument);
  EXPECT_EQ(detector->ClearDosePoint(3), ResultCode::InvalidArgument);

  // Fills the table of three points with two frames each. Clearing point 1 takes two of the six
  // away, and generation then waits for them.
  for (int i = 0; i < 6; ++i) Select(detector, i / 2, i % 2, Frame(kSize, 1000));
  ASSERT_EQ(detector->ClearDosePoint(1), ResultCode::Ok);
  EXPECT_EQ(detector.host[Attr::GainFramesSelected], 4U);
  EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::FramesMissing);
  // A host that claims a full table is believed, up to the empty point.
  detector.host[Attr::GainFramesSelected] = 6;
  EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::InternalError);
  for (const char* line :
       {"[alarm] Failed to select the lately frame for generation of gain template...(20)",
        "[alarm] Failed to clear the dose point...(5)", "[info] Cleared the dose point#1.",
        "[alarm] Failed to generate gain template...(3005)"}) {
    EXPECT_TRUE(detector.Logged(line)) << line;
  }
}

TEST(GainSeries, KeepsItsFramesOnDiskScrambledUnlessRawAccessIsGranted) {
  SeriesDetector detector(72, kSize, {}, "[gain]\nCfg_MaxGainPoints=2");
  detector.SetHeaderAttributes();
  BeginSeries(detector);
  Select(detector, 0, 0, detector.Ramp(1000));
  // Byte 1022 is 1 for a scrambled file. The raw file below has no such entry among its settings.
  EXPECT_EQ(detector.Stored(L"gainframes/0.raw").At<uint16_t>(1022), 1);
  EXPECT_NE(detector.Stored(L"gainframes/0.raw").Block(), PixelsOf({detector.Ramp(1000)}));

  detector.host[Attr::DebugWord] = DebugWord::RawAccess;
  // The debug word takes effect in the middle of the series. The file number counts slots through
  // the points, five to a point here: 1 * 5 + 2 = 7.
  Select(detector, 1, 2, detector.Ramp(2000));
  const StoredFile file = detector.Stored(L"gainframes/7.raw");
  EXPECT_EQ(file.TypeName(), "gain frames");
  EXPECT_EQ(file.Settings(), BytesOf({{398, 72}, {402, 6}, {404, 4}, {406, 3}, {407, 7}}));
  EXPECT_EQ(file.Block(), PixelsOf({detector.Ramp(2000)}));
}

TEST(GainSeries, KeepsOldTemplateWhenDiskIsFull) {
  SeriesDetector detector(72, kSize, {}, "[gain]\nCfg_CalcGainValueMethod=0");
  detector.Write(kTemplate, "old");
  BeginSeries(detector);
  {
    FakeSystem system;
    system.FillDisk();
    // The selection succeeds although the frame cannot be saved, because generation does not
    // depend on the file.
    Select(detector, 0, 0, detector.Ramp(1000));
    EXPECT_TRUE(
        detector.Logged("[info] Failed to save the lately frame for generation of gain template."));
    // The failed write must leave the old template as it was.
    EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::InternalError);
    EXPECT_EQ(detector.Read(kTemplate), "old");
  }
  // The fake disk is gone with its scope. The series is still running and still holds its frame,
  // so generation succeeds without a new selection.
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Stored(kTemplate).Block(), PixelsOf({detector.Ramp(1000)}));
}

TEST(GainSeries, DualFrameProductCorrectsTheLastFrameOfTheLastPointIntoAFurtherPlane) {
  SeriesDetector detector(45, kSize, {},
                          "[gain]\nCfg_MaxGainPoints=2\nCfg_FixedGainReferenceVal=4100");
  BeginSeries(detector);
  Select(detector, 0, 0, Frame(kSize, 500));
  // This frame is selected first but sits in the highest slot of the last point, and it is the
  // slot that makes it the last frame, not the order of selection.
  Select(detector, 1, 3, Frame(kSize, 1600));
  Select(detector, 1, 0, Frame(kSize, 2000));
  Select(detector, 1, 1, Frame(kSize, 2200));
  // Point 0 has one frame so far, which is not enough for this product.
  EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::FramesMissing);
  Select(detector, 0, 1, Frame(kSize, 700));
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

  const StoredFile file = detector.Stored(kTemplate);
  EXPECT_EQ(file.At<uint16_t>(410), 2);
  // Point 0 averages 500 and 700, and point 1 averages 2000 and 2200 without the 1600. That frame
  // is then gain-corrected with plane 1: (1600 - 100) * (4100 - 100) / (2100 - 100) + 100 = 3100.
  // The header still counts two points for three planes.
  EXPECT_EQ(file.Block(), PixelsOf({Frame(kSize, 600), Frame(kSize, 2100),
                                    Frame(kSize, 100 + 1500 * 4000 / 2000)}));
}

TEST(GainSeries, DarkFirstAlsoAveragesItsDarkFramesIntoThePreOffsetTemplate) {
  for (const uint32_t product : {72, 32}) {
    SeriesDetector detector(product, kSize, PairedAcquisition(),
                            "[gain]\nCfg_MaxGainPoints=2\nCfg_CalcGainValueMethod=0");
    BeginSeries(detector);
    const auto selectPair = [&](int point, int frame, int dark, int light) {
      // The dark frame has to come first, since this mode subtracts it from the light frame that
      // follows.
      detector.Push(detector.Ramp(dark), ImageType::Dark);
      Select(detector, point, frame, detector.Ramp(light));
    };
    // This pair is cleared again. If its dark frame stayed behind, the count of 2 and the
    // pre-offset mean below would be wrong.
    selectPair(1, 4, 9000, 9000);
    ASSERT_EQ(detector->ClearDosePoint(1), ResultCode::Ok);
    selectPair(0, 0, 1000, 2000);
    selectPair(1, 0, 1005, 4005);
    EXPECT_EQ(detector.host[Attr::PreOffsetFramesAcquired], 2U);
    ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

    // The ramps cancel out and leave flat planes: 2000 - 1000 + 100 = 1100 and 4005 - 1005 + 100 =
    // 3100.
    EXPECT_EQ(detector.Stored(kTemplate).Block(),
              PixelsOf({Frame(kSize, 1100), Frame(kSize, 3100)}));
    if (product == 72) {
      // The dark frames at 1000 and 1005 average 1002.5, which is cut down to 1002.
      EXPECT_EQ(detector.Stored(L"offset_6x4.off").Block(), PixelsOf({detector.Ramp(1002)}));
    } else {
      EXPECT_FALSE(detector.Has(L"offset_6x4.off")) << "its template holds differences";
    }
  }
}

// Row 5 reads 9000 in a frame of 3000, and the image info names it as the disturbed row. It must
// come out like its neighbours although the template folder holds no defect template.
TEST(GainSeries, RepairsTheRowThatTheExposureDisturbedWithoutADefectTemplate) {
  constexpr Size kOneBand{6, 512};
  Frame light(kOneBand, 3000);
  std::ranges::fill(light.Row(5), 9000);
  ImageInfo info = Detector::Info(ImageType::Light, 5);
  info.exposureStatus = ExposureStatus::WholeRows;

  SeriesDetector dynamic(72, kOneBand, ExpLineAcquisition(ExpLineSubMode::DynamicBands));
  BeginSeries(dynamic);
  EXPECT_THAT(dynamic.Push(light, info).value().pixels, Each(3000));

  SeriesDetector lightFirst(51, kOneBand,
                            {{Attr::AcquisitionMode, AcquisitionMode::Inner},
                             {Attr::SingleDark, 1},
                             {Attr::EarlyPreview, 1}});
  RequireOk(lightFirst.Prepare(CorrectOption::PairedOffset));
  RequireOk(lightFirst->PrepareGainTemplate());
  EXPECT_FALSE(lightFirst.Push(light, info)) << "a series has no early preview on this path";
  info.type = ImageType::ExposureLine;
  // The light frame is held until this dark frame arrives, and the result is 3000 - 1000 + 100 =
  // 2100 throughout, the repaired row included.
  EXPECT_THAT(lightFirst.Push(Frame(kOneBand, 1000), info).value().pixels, Each(2100));
}

// The mode turns while the series holds a frame without a dark partner. The gain template must
// still be generated, and only the pre-offset template, which has no dark frames to average, fails
// with a warning.
TEST(GainSeries, SurvivesATurnToDarkFirstInItsMiddle) {
  SeriesDetector detector(72, kSize, {}, "[gain]\nCfg_CalcGainValueMethod=0");
  BeginSeries(detector);
  Select(detector, 0, 0, Frame(kSize, 2000));
  for (const auto& [id, value] : PairedAcquisition()) detector.host[id] = value;
  EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);
  EXPECT_TRUE(detector.Logged("[warn] Failed to generate pre-offset template...(3001)"));

  detector.PushFlat(1000, ImageType::Dark);
  // This frame has its dark frame subtracted: 3000 - 1000 + 100 = 2100. Averaged with the earlier
  // 2000 it gives 2050.
  Select(detector, 0, 1, Frame(kSize, 3000));
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);
  EXPECT_THAT(detector.Stored(kTemplate).Block(), Each(2050));
}

}  // namespace
}  // namespace fpdcalib::test
