/*
 * Feeds dark and light frames into pre-offset template series and checks the files, host requests,
 * progress and log messages that result. BeginSeries prepares correction first, because that gives
 * the template its name, and then opens the series. Frames are counted until there are enough,
 * surplus ones are dropped, and GeneratePreOffsetTemplate writes the result. The product number
 * and the acquisition settings choose the kind of series: a plain average, a fitted line per
 * pixel, three means, or two frames with a difference. After generation, frames are refused until
 * EndGeneration leaves the series.
 */
#include "engine/series/series_detector.h"
#include "support/fake_system.h"
#include "support/watchdog.h"

namespace fpdcalib::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Requests = std::vector<RecordingHost::Request>;

constexpr Size kSize{6, 4};

void BeginSeries(SeriesDetector& detector, uint32_t option = 0) {
  RequireOk(detector.Prepare(option));
  RequireOk(detector->PreparePreOffsetTemplate());
}

/// Pushes a ramp for each level, none of which may come back, and returns the progress after each.
std::vector<uint32_t> PushRamps(SeriesDetector& detector, std::initializer_list<int> levels,
                                ImageType type = ImageType::Dark) {
  std::vector<uint32_t> progress;
  for (const int level : levels) {
    EXPECT_FALSE(detector.Push(detector.Ramp(level), type));
    progress.push_back(detector.host[Attr::PreOffsetFramesAcquired]);
  }
  return progress;
}

// The whole sequence of idle times is repeated, rather than each time three times in a row.
Requests ThreeCyclesOf(std::initializer_list<uint32_t> idleTimes) {
  Requests requests;
  for (int cycle = 0; cycle < 3; ++cycle) {
    for (const uint32_t ms : idleTimes) requests.emplace_back(ms, RequestKind::Dark);
  }
  return requests;
}

TEST(PreOffsetSeries, AveragesExactlyTheConfiguredNumberOfFrames) {
  SeriesDetector detector(48, kSize, Continuous());
  detector.SetHeaderAttributes();
  BeginSeries(detector);
  EXPECT_THAT(PushRamps(detector, {1000, 1001, 1002}), ElementsAre(1, 2, 3));
  EXPECT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::FramesMissing);
  EXPECT_TRUE(detector.Logged("[alarm] Failed to generate pre-offset template...(3005)"));
  // The fourth frame completes the default number. The 9000 is swallowed without being counted and
  // would otherwise lift the mean.
  EXPECT_THAT(PushRamps(detector, {1004, 9000}), ElementsAre(4, 4));
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);

  const StoredFile file = detector.Stored(L"offset_6x4_129_40.off");
  EXPECT_EQ(file.TypeName(), "offset");
  // The 40 at 412 also ends the file name; in the tests below that do not call
  // SetHeaderAttributes, the name ends in 0.
  EXPECT_EQ(
      file.Settings(),
      BytesOf({{398, 48}, {402, 6}, {404, 4}, {406, 3}, {407, 7}, {408, 25}, {411, 9}, {412, 40}}));
  EXPECT_EQ(file.BlockCount(), 1);
  EXPECT_EQ(file.Block(), PixelsOf({detector.Ramp(1001)}));  // 1001.75, truncated
  // A continuous series makes no requests, as its frames come without being asked for.
  EXPECT_THAT(detector.host.requests, IsEmpty());
  EXPECT_TRUE(detector.Logged("[info] Prepared for generation of pre-offset template."));
  EXPECT_TRUE(detector.Logged("[info] Push image...Acquired frame of pre-offset template."));
  EXPECT_TRUE(detector.Logged("[info] Generated pre-offset template."));
}

TEST(PreOffsetSeries, RefusesFramesBetweenItsGenerationAndItsEnd) {
  SeriesDetector detector(48, kSize, Continuous(), "[offset]\nCfg_PreOffsetTotalFrames=1");
  BeginSeries(detector);
  PushRamps(detector, {1000});
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
  // Result 0 marks the refused frame. The collected frames are still held, so generating again
  // succeeds until EndGeneration drops them.
  EXPECT_EQ(detector.PushFlat(5).value().result, 0);
  EXPECT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);

  detector->EndGeneration();
  EXPECT_EQ(detector.host[Attr::PreOffsetFramesAcquired], 0U);
  EXPECT_EQ(detector.PushFlat(5).value().result, 1);
  EXPECT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::WrongState);
}

TEST(PreOffsetSeries, KeepsItsFramesAndTheOldTemplateWhenItCannotWrite) {
  SeriesDetector detector(48, kSize, Continuous(), "[offset]\nCfg_PreOffsetTotalFrames=1");
  ASSERT_EQ(detector->PreparePreOffsetTemplate(), ResultCode::Ok);
  PushRamps(detector, {1000});
  // Without a PrepareCorrection the template has no name.
  EXPECT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::InternalError);

  detector.Write(L"offset_6x4_129_0.off", "old");
  BeginSeries(detector);
  PushRamps(detector, {2000});
  {
    // The full disk lasts only as long as this object. The series keeps its frames through the
    // failure, so the call after the block writes the template without a new push.
    FakeSystem system;
    system.FillDisk();
    EXPECT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::InternalError);
    EXPECT_EQ(detector.Read(L"offset_6x4_129_0.off"), "old");
  }
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Stored(L"offset_6x4_129_0.off").Block(), PixelsOf({detector.Ramp(2000)}));
}

TEST(PreOffsetSeries, WritesARegularFileWhateverStandsAtTheTemplateOrItsTemporary) {
  if (!kHasFifos) GTEST_SKIP() << "no FIFOs";
  // Opening a FIFO that has no partner can block, so a wrong open would show as a hang rather than
  // as a failed expectation.
  const Watchdog watchdog;
  const std::wstring name = L"offset_6x4_129_0.off";
  enum class Planted { LinkAtTemporary, FifoAtTemporary, FifoAtTemplate };
  for (const Planted planted :
       {Planted::LinkAtTemporary, Planted::FifoAtTemporary, Planted::FifoAtTemplate}) {
    SCOPED_TRACE(static_cast<int>(planted));
    SeriesDetector detector(48, kSize, Continuous(), "[offset]\nCfg_PreOffsetTotalFrames=1");
    const TempFolder outside;
    outside.Write(L"kept", "kept");
    switch (planted) {
      case Planted::LinkAtTemporary:
        // A write that followed the link would land in the file outside, which the last
        // expectation of the loop reads back.
        detector.folder.MakeLink(Detector::InSubset(name + L".tmp"), outside.Path(L"kept"));
        break;
      case Planted::FifoAtTemporary:
        detector.folder.MakeFifo(Detector::InSubset(name + L".tmp"));
        break;
      case Planted::FifoAtTemplate:
        detector.folder.MakeFifo(Detector::InSubset(name));
        break;
    }
    BeginSeries(detector);
    PushRamps(detector, {1000});

    ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
    // symlink_status looks at the entry itself, whereas is_regular_file on the bare path would
    // follow a link and accept its target.
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(ToStdPath(detector.Path(name)))));
    EXPECT_EQ(detector.Stored(name).Block(), PixelsOf({detector.Ramp(1000)}));
    EXPECT_FALSE(detector.Has(name + L".tmp"));
    EXPECT_EQ(outside.Read(L"kept"), "kept");
  }
}

TEST(PreOffsetSeries, ContinuousDarkFirstSeriesTakesOnlyDarkFrames) {
  Attributes attributes = PairedAcquisition();
  attributes[Attr::ModeWord] = ModeWord::Continuous;
  SeriesDetector detector(72, kSize, attributes, "[offset]\nCfg_PreOffsetTotalFrames=1");
  BeginSeries(detector);
  // A light frame leaves the count at 0, so its 9000 cannot enter the average.
  EXPECT_THAT(PushRamps(detector, {9000}, ImageType::Light), ElementsAre(0));
  EXPECT_THAT(PushRamps(detector, {1000}), ElementsAre(1));
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Stored(L"offset_6x4.off").Block(), PixelsOf({detector.Ramp(1000)}));
}

TEST(PreOffsetSeries, ContinuousSeriesOfAThreePlaneProductAveragesToo) {
  SeriesDetector detector(41, kSize, Continuous(), "[offset]\nCfg_PreOffsetTotalFrames=2");
  BeginSeries(detector);
  EXPECT_EQ(detector.host[Attr::PreOffsetFramesNeeded], 2U);
  // The mean 1001.5 is truncated, so the template holds the ramp from 1001.
  EXPECT_THAT(PushRamps(detector, {1000, 1003}), ElementsAre(1, 2));
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Stored(L"offset_6x4.off").Block(), PixelsOf({detector.Ramp(1001)}));

  detector->EndGeneration();
  ASSERT_EQ(detector.Prepare(CorrectOption::TemplateOffset), ResultCode::Ok);
  // The ramps cancel, and 100 is added back after the subtraction, which gives 599 at each pixel.
  EXPECT_THAT(detector.Push(detector.Ramp(1500)).value().pixels, Each(1500 - 1001 + 100));
}

TEST(PreOffsetSeries, FailsAFrameWhenTheModeHasChangedUnderIt) {
  SeriesDetector detector(72, kSize);
  BeginSeries(detector);
  // The series was opened as an interval series. A frame that arrives under the other mode fails
  // and is not counted, so there is nothing to generate from.
  detector.host[Attr::ModeWord] = ModeWord::Continuous;
  EXPECT_EQ(detector.PushFlat(1000).value().result, 0);
  EXPECT_TRUE(detector.Logged(
      "[alarm] Failed to push image while appending frame of pre-offset template...(5)"));
  EXPECT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::FramesMissing);
}

TEST(IntervalSeries, FitsALineThroughTheDarkLevelsOfThreeIdleTimes) {
  SeriesDetector detector(72, kSize);
  detector.SetHeaderAttributes();
  BeginSeries(detector);
  // The means are 1100, 1050 and 1020: 1000 and one count for every 100 ms.
  EXPECT_THAT(PushRamps(detector, {1090, 1052, 1017, 1100, 1050, 1020, 1110, 1048, 1023, 9000}),
              ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 9));
  // There is one request for each counted frame; the tenth frame is dropped and asks for nothing.
  EXPECT_EQ(detector.host.requests, ThreeCyclesOf({10000, 5000, 2000}));
  // This file is written while frames are still coming in, before generation. It holds the last
  // frame taken at 2000 ms, hence 1023 and not the mean of 1020.
  EXPECT_EQ(detector.Stored(L"offset_6x4_2000.off").Block(), PixelsOf({detector.Ramp(1023)}));
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);

  const StoredFile file = detector.Stored(L"offset_6x4_matrix.kp");
  EXPECT_EQ(file.TypeName(), "kp");
  EXPECT_EQ(file.Settings(),
            BytesOf({{398, 72}, {402, 6}, {404, 4}, {406, 3}, {407, 7}, {411, 9}}));
  const std::vector<float> lines = file.Block<float>();
  ASSERT_EQ(lines.size(), 3 * kSize.Area());
  for (size_t pixel = 0; pixel < kSize.Area(); ++pixel) {
    // Each pixel has three floats: a 0, the slope per ms and the level at zero idle time. From
    // 1050 at 5000 ms to 1100 at 10000 ms the slope is 50 / 5000 = 0.01.
    EXPECT_EQ(lines[3 * pixel], 0);
    EXPECT_FLOAT_EQ(lines[3 * pixel + 1], 0.01F);
    EXPECT_FLOAT_EQ(lines[3 * pixel + 2], static_cast<float>(1000 + pixel));
  }
}

TEST(IntervalSeries, GeneratesOnlyFromWholeCycles) {
  for (const uint32_t product : {72, 41}) {
    for (const int frames : {0, 2, 3, 4, 5, 6}) {
      SeriesDetector detector(product, kSize);
      BeginSeries(detector);
      for (int i = 0; i < frames; ++i) detector.PushFlat(1000, ImageType::ExposureLine);
      // A cycle is three frames. One cycle is enough, but after 4 or 5 frames the second cycle is
      // incomplete and bars generation until it is whole.
      EXPECT_EQ(detector->GeneratePreOffsetTemplate(),
                frames == 3 || frames == 6 ? ResultCode::Ok : ResultCode::FramesMissing)
          << "product " << product << ", " << frames << " frames";
    }
  }
}

TEST(IntervalSeries, RaisesAnAlarmWhenTheLastDarkFrameCannotBeSaved) {
  SeriesDetector detector(72, kSize);
  BeginSeries(detector);
  FakeSystem system;
  system.FillDisk();
  // The ninth frame cannot be saved, yet its push returns nothing, as PushRamps checks, so the
  // failure shows in the log and not in a result.
  PushRamps(detector, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_FALSE(detector.Has(L"offset_6x4_2000.off"));
  EXPECT_TRUE(detector.Logged("[alarm] Failed to save the 2000 ms pre-offset template...(3001)"));
}

TEST(IntervalSeries, SuitsTheTemplateOffsetOfSomeProductsOnly) {
  const std::pair<uint32_t, ResultCode> cases[] = {
      {72, ResultCode::TemplateUnusable},  // Its selected template is the "kp" file.
      {48, ResultCode::TemplateMissing},
      {29, ResultCode::TemplateMissing}};
  for (const auto& [product, result] : cases) {
    SeriesDetector detector(product, kSize);
    BeginSeries(detector);
    // The ninth level is the one that counts for the preview below: its frame is stored as the
    // 2000 ms template, and 1500 - 1000 + 100 = 600.
    PushRamps(detector, {1, 2, 3, 4, 5, 6, 7, 8, 1000});
    ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
    EXPECT_EQ(detector.Prepare(CorrectOption::TemplateOffset), result) << product;

    // The "_2000" file serves the early preview of a paired acquisition.
    detector.host[Attr::EarlyPreview] = 1;
    ASSERT_EQ(detector.Prepare(CorrectOption::PairedOffset), ResultCode::Ok);
    EXPECT_THAT(detector.Push(detector.Ramp(1500)).value().pixels, Each(600));
  }
}

// The idle times run downwards but the planes are stored upwards. Plane 0 is the 700 ms mean, (700
// + 700 + 710) / 3 = 703.33, truncated to 703, and plane 2 is the 2200 ms mean, 2200.67, truncated
// to 2200.
TEST(TripleDarkSeries, StoresTheMeansFromTheShortestIdleTimeUp) {
  SeriesDetector detector(41, kSize);
  BeginSeries(detector);
  EXPECT_THAT(PushRamps(detector, {9000}, ImageType::Light), ElementsAre(0));
  EXPECT_THAT(PushRamps(detector, {2200, 1200, 700, 2201, 1203, 700, 2201, 1203, 710, 9000},
                        ImageType::ExposureLine),
              ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 9));
  EXPECT_EQ(detector.host.requests, ThreeCyclesOf({2200, 1200, 700}));
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);

  EXPECT_THAT(detector.folder.List(L"Correct/Default"), ElementsAre("offset_6x4.off"));
  const StoredFile file = detector.Stored(L"offset_6x4.off");
  ASSERT_EQ(file.BlockCount(), 3);
  EXPECT_EQ(file.Block(0), PixelsOf({detector.Ramp(703)}));
  EXPECT_EQ(file.Block(1), PixelsOf({detector.Ramp(1202)}));
  EXPECT_EQ(file.Block(2), PixelsOf({detector.Ramp(2200)}));
}

TEST(PairedPreOffsetSeries, LightFirstAveragesTheSecondFrameOfEachPair) {
  SeriesDetector detector(80, kSize, PairedAcquisition(), "[offset]\nCfg_PreOffsetTotalFrames=2");
  BeginSeries(detector);
  // Each pair brings a light frame, which is skipped, and a second frame, which counts. Two pairs
  // fill the average, so the 9000 of the third changes nothing.
  for (const int level : {1000, 1003, 9000}) {
    PushRamps(detector, {5000}, ImageType::Light);
    PushRamps(detector, {level}, ImageType::ExposureLine);
  }
  // One request goes out for each pair needed, and the surplus pair causes none.
  EXPECT_EQ(detector.host.requests, Requests(2, {300, RequestKind::Pair}));
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Stored(L"offset_6x4.off").Block(), PixelsOf({detector.Ramp(1001)}));
}

TEST(PairedPreOffsetSeries, TakesASingleDarkFrameWhenTheHostSaysSo) {
  SeriesDetector detector(51, kSize,
                          {{Attr::AcquisitionMode, AcquisitionMode::Inner},
                           {Attr::SingleDark, 1},
                           {Attr::DelayTime, 300}});
  BeginSeries(detector);
  // One frame completes the series, although the default number in a continuous one is four, and
  // the request asks for a dark frame alone instead of a pair.
  EXPECT_THAT(PushRamps(detector, {1000, 9000}, ImageType::ExposureLine), ElementsAre(1, 1));
  EXPECT_EQ(detector.host.requests, Requests(1, {300, RequestKind::Dark}));
  ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Stored(L"offset_6x4.off").Block(), PixelsOf({detector.Ramp(1000)}));
}

TEST(PairedPreOffsetSeries, DarkFirstAveragesTheLightFramesOrTheirSignedDifferences) {
  const auto generate = [](uint32_t product) {
    SeriesDetector detector(product, kSize, PairedAcquisition(),
                            "[offset]\nCfg_PreOffsetTotalFrames=2");
    BeginSeries(detector);
    PushRamps(detector, {9000}, ImageType::ExposureLine);  // Only repeats the request.
    for (const int level : {997, 996, 9000}) {
      detector.PushFlat(1000, ImageType::Dark);
      detector.PushFlat(level, ImageType::Light);
    }
    PushRamps(detector, {9000}, ImageType::ExposureLine);
    // The three requests are one at the start, one repeated for the exposure-line frame and one
    // after the first full pair. Once the second pair is in, further frames cause no request.
    EXPECT_EQ(detector.host.requests, Requests(3, {300, RequestKind::Pair}));
    EXPECT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
    return detector.Stored(L"offset_6x4.off").Block();
  };
  // Product 72 averages the light frames: (997 + 996) / 2 = 996.5, cut to 996. Product 32 averages
  // light minus dark: (-3 - 4) / 2 = -3.5, cut to -3 and stored in 16 bits as 65533. Rounding down
  // would give 65532 instead.
  EXPECT_THAT(generate(72), Each(996));
  EXPECT_THAT(generate(32), Each(65536 - 3));  // -3.5, truncated toward zero
}

TEST(ExpLinePreOffsetSeries, StoresTwoFramesAndTheWrappedDifferenceFromTheDark) {
  struct Case {
    // The times are in ms. The first delay belongs to the exposure-line request and the second to
    // the dark one, while the wait is the single sleep that FakeSystem records.
    uint32_t subMode, option, firstDelay, wait, secondDelay;
  };
  for (const Case& c : {Case{ExpLineSubMode::Lag, CorrectOption::TemplateOffset, 300, 1000, 300},
                        Case{ExpLineSubMode::Defect, 0, 1000, 5000, 2000}}) {
    FakeSystem system;
    SeriesDetector detector(72, kSize, ExpLineAcquisition(c.subMode));
    detector.Write(L"offset_6x4_freesync.off", "old");
    BeginSeries(detector, c.option);
    // The first light frame becomes plane 0 and the second plane 1. The dark frame in between is
    // not stored itself but subtracted from the second: 1200 - 1205 = -5 wraps to 65531 in plane
    // 2. The exposure-line frames enter no plane.
    PushRamps(detector, {1000}, ImageType::Light);
    EXPECT_THAT(PushRamps(detector, {9000}, ImageType::ExposureLine), ElementsAre(1));
    EXPECT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::FramesMissing);
    PushRamps(detector, {1205}, ImageType::Dark);
    PushRamps(detector, {1200}, ImageType::Light);
    EXPECT_THAT(PushRamps(detector, {9000}, ImageType::ExposureLine), ElementsAre(2));
    PushRamps(detector, {9000}, ImageType::Light);

    EXPECT_THAT(system.sleeps, ElementsAre(c.wait));
    EXPECT_EQ(detector.host.requests, (Requests{{c.firstDelay, RequestKind::ExposureLine},
                                                {c.secondDelay, RequestKind::Dark}}));
    ASSERT_EQ(detector->GeneratePreOffsetTemplate(), ResultCode::Ok);
    EXPECT_EQ(detector.Stored(L"offset_6x4_freesync.off").Block(),
              PixelsOf({detector.Ramp(1000), detector.Ramp(1200), Frame(kSize, 65536 - 5)}));
  }
}

}  // namespace
}  // namespace fpdcalib::test
