// What the series have in common: their start, their progress attributes and their path queries.
#include "engine/series/series_detector.h"
#include "platform/file_system.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

using ::testing::HasSubstr;

// Six columns by four rows. The size returns as 6x4 in the template file names that the tests
// below expect.
constexpr Size kSize{6, 4};

using Operation = ResultCode (ICalibration::*)();
using PathQuery = ResultCode (ICalibration::*)(wchar_t*);

// One kind of series as a pair of member function pointers, so that a test can take the same steps
// for each kind and tell the kinds apart by name.
struct Series {
  std::string name;
  Operation prepare;
  Operation generate;
};

// The names are more than labels: the tests compare them and paste them into expected log lines,
// such as "Failed to prepare for generation of gain template".
std::vector<Series> AllSeries() {
  using I = ICalibration;
  return {{"pre-offset", &I::PreparePreOffsetTemplate, &I::GeneratePreOffsetTemplate},
          {"gain", &I::PrepareGainTemplate, &I::GenerateGainTemplate},
          {"defect", &I::PrepareDefectTemplate, &I::GenerateDefectTemplate},
          {"grid", &I::PrepareGridTemplate, &I::GenerateGridTemplate}};
}

// The outer parentheses are needed because a call binds tighter than .*, while the leading star
// applies first and yields the object that calibration points to.
ResultCode Call(Detector& detector, Operation operation) {
  return (*detector.calibration.*operation)();
}

// One detector goes through all sixteen ordered pairs, so from the second pair on, the series of
// the previous pair is still running when the next one is prepared.
TEST(Series, EachDropsTheOneThatRuns) {
  SeriesDetector detector(72, kSize);
  for (const Series& first : AllSeries()) {
    for (const Series& second : AllSeries()) {
      SCOPED_TRACE(first.name + ", then " + second.name);
      ASSERT_EQ(Call(detector, first.prepare), ResultCode::Ok);
      ASSERT_EQ(Call(detector, second.prepare), ResultCode::Ok);
      // This compares two booleans: WrongState is required when the kinds differ and forbidden
      // when they are the same. For the same kind another failure is acceptable, since no frame
      // has been selected.
      EXPECT_EQ(Call(detector, first.generate) == ResultCode::WrongState,
                first.name != second.name);
    }
  }
}

// Each key stops short of its ending, "MinSpaceMB=1000000", so a configuration raises the demand
// of one series. The others must still prepare, among them the grid series, which has no entry
// here.
TEST(Series, NeedTheirFreeDiskSpace) {
  constexpr int kMostThatCanBeAsked = 1000000;
  const std::string megabytes = "MinSpaceMB=" + std::to_string(kMostThatCanBeAsked);
  const std::map<std::string, std::string> keys = {{"pre-offset", "[offset]\nCfg_GenPreOffsetTmpl"},
                                                   {"gain", "[gain]\nCfg_GenGainTmpl"},
                                                   {"defect", "[defect]\nCfg_GenDefectTmpl"}};
  for (const auto& [name, key] : keys) {
    SeriesDetector detector(72, kSize, {}, key + megabytes);
    // The space is that of the real disk. With 1000000 MB or more free the demand would be met,
    // and the expected WriteFailed could not occur.
    if (GetFreeDiskSpaceMB(detector.folder.Path()) >= kMostThatCanBeAsked) GTEST_SKIP();
    for (const Series& series : AllSeries()) {
      EXPECT_EQ(Call(detector, series.prepare),
                series.name == name ? ResultCode::WriteFailed : ResultCode::Ok);
    }
    EXPECT_TRUE(detector.Logged("[alarm] Failed to prepare for generation of " + name +
                                " template...(37)"));
  }
}

// The wait counts from the timeTick of the last pushed frame: 1000 plus 60 seconds in milliseconds
// is 61000. Tick 60999 is therefore one too early, and 61000 is just enough.
TEST(Series, ThoseThatMeasureDarkFramesWaitForTheIdleTime) {
  FakeSystem system;
  SeriesDetector detector(72, kSize, Continuous(), "[else]\nCfg_MinIdleTimeBeforeGenTempl=60");
  ImageInfo info = Detector::Info(ImageType::Light);
  info.timeTick = 1000;
  detector.Push(Frame(kSize), info);

  system.tickCount = 60999;
  EXPECT_EQ(detector->PrepareGainTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector->PreparePreOffsetTemplate(), ResultCode::TooSoon);
  // A refused preparation must leave the running series alone. Had it been dropped, clearing a
  // dose point would give WrongState.
  EXPECT_EQ(detector->ClearDosePoint(0), ResultCode::Ok) << "the gain series still runs";
  // With paired acquisition the gain series takes dark frames too, so the call that succeeded
  // above at the same tick is now refused.
  for (const auto& [id, value] : PairedAcquisition()) detector.host[id] = value;
  EXPECT_EQ(detector->PrepareGainTemplate(), ResultCode::TooSoon);

  system.tickCount = 61000;
  EXPECT_EQ(detector->PrepareGainTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector->PreparePreOffsetTemplate(), ResultCode::Ok);
}

// The defect count follows from the keys: two lower doses with one frame each and five frames of
// the highest give 2 + 5 = 7. Products 58 and 61 expect twice that in continuous mode. Two gain
// points of eight frames give 16.
TEST(Series, AnnounceTheFramesThatTheyNeed) {
  struct Case {
    uint32_t product;
    Attributes attributes;
    int gainPoints;
    /// Pre-offset, gain and defect frames, and lag pairs.
    std::array<uint32_t, 4> needed;
  };
  // The same attributes lead to one pre-offset frame on product 51 and to nine on product 41, so
  // the count depends on the product as well as on the mode.
  const Attributes singleDark = {{Attr::AcquisitionMode, 1}, {Attr::SingleDark, 1}};
  const Case cases[] = {{72, {}, 1, {9, 5, 7, 5}},
                        {72, {}, 2, {9, 16, 7, 5}},
                        {72, Continuous(), 1, {6, 8, 7, 0}},
                        {72, {{Attr::ModeWord, ModeWord::Dynamic}}, 1, {6, 8, 7, 0}},
                        {72, PairedAcquisition(), 1, {6, 5, 7, 5}},
                        {72, ExpLineAcquisition(ExpLineSubMode::Lag), 1, {2, 5, 7, 5}},
                        {72, ExpLineAcquisition(ExpLineSubMode::Defect), 1, {2, 10, 7, 5}},
                        {51, singleDark, 1, {1, 5, 7, 5}},
                        {41, singleDark, 1, {9, 5, 7, 5}},
                        {41, PairedAcquisition(), 1, {6, 5, 7, 5}},
                        {58, {}, 1, {9, 5, 7, 5}},
                        {58, Continuous(), 1, {6, 8, 14, 0}},
                        {61, Continuous(), 1, {6, 8, 14, 0}}};
  for (const Case& c : cases) {
    SeriesDetector detector(c.product, kSize, c.attributes,
                            "[offset]\nCfg_PreOffsetTotalFrames=6\n"
                            "[defect]\nCfg_DoseCount=3\nCfg_FramesOfHighestDose=5\n"
                            "[gain]\nCfg_MaxGainFramesInPoint=8\nCfg_MaxGainPoints=" +
                                std::to_string(c.gainPoints));
    RecordingHost& host = detector.host;
    // No series has been prepared in this test, so the counts must reach the host's attributes
    // when the detector is set up.
    EXPECT_EQ((std::array{host[Attr::PreOffsetFramesNeeded], host[Attr::GainFramesNeeded],
                          host[Attr::DefectFramesNeeded], host[Attr::LagPairsNeeded]}),
              c.needed)
        << "case " << &c - cases;
  }
}

TEST(Series, HaveFramesToCountWithoutAConfigurationFile) {
  Detector detector(72, kSize);
  ASSERT_EQ(detector.Initialize(std::nullopt), ResultCode::Ok);
  EXPECT_EQ(detector.host[Attr::DefectFramesNeeded], 19U);

  ASSERT_EQ(detector.Prepare(CorrectOption::DetectorPreOffset), ResultCode::Ok);
  ASSERT_EQ(detector->PrepareGainTemplate(), ResultCode::Ok);
  // The rows hold 1000, 1100, 1200 and 1300, whose mean is 1150. The header keeps this target of
  // the first dose point at byte 424.
  detector.Push(MakeImage(kSize, [](int y, int) { return 1000 + 100 * y; }));
  ASSERT_EQ(detector->SelectGainFrame(0, 0), ResultCode::Ok);
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);
  const StoredFile file(detector.folder.Read(Detector::InSubset(L"gain_6x4.gn")));
  EXPECT_EQ(file.At<uint16_t>(424), 1150) << "the mean of the whole frame";
}

TEST(Series, FilterTheirFramesWithOdMlEachOnItsOwnSwitch) {
  const std::map<std::string, std::string> switches = {
      {"offset", "Offset"}, {"gain", "Gain"}, {"defect", "Defect"}};
  for (const auto& [purpose, key] : switches) {
    SeriesDetector detector(72, kSize, {},
                            "[od-ml]\nCfg_EnableOdml=1\nCfg_OdmlEnableWhenGen" + key + "=1");
    for (const Series& series : AllSeries()) {
      if (series.name == "grid") continue;
      RequireOk(Call(detector, series.prepare));
      detector.PushFlat(1000);
      // Just one of these two calls can match the running series. The other is refused, and its
      // result is dropped, so the same body serves all three series.
      detector->SelectGainFrame(0, 0);
      detector->SelectDefectFrame(0);
    }
    // The log has gathered the lines of all three series by now, so a filter that ran under
    // another series' switch would show up here.
    for (const auto& other : switches) {
      EXPECT_EQ(detector.Logged("[info] OD_ML " + other.first + "."), other.first == purpose);
    }
  }
}

TEST(PathQueries, NameTheFilesOfTheSubset) {
  struct Case {
    PathQuery query;
    std::string what;
    bool needsSelection;
    const wchar_t* name;
    const wchar_t* sizelessName;
  };
  using I = ICalibration;
  const Case cases[] = {
      {&I::RetrievePreOffsetTemplatePath, "pre-offset template", true, L"offset_6x4_matrix.kp",
       L"offset.off"},
      {&I::RetrieveGainTemplatePath, "gain template", true, L"gain_6x4.gn", L"gain.gn"},
      {&I::RetrieveDefectTemplatePath, "defect template", true, L"defect_6x4.dft", L"defect.fct"},
      {&I::RetrieveDefectTemporaryFilePath, "defect temporary file", false, L"dftframes/",
       L"dftframes/"},
      {&I::RetrieveLagTemplatePath, "lag template", false, L"lag_6x4_matrix.lag",
       L"lag_matrix.lag"},
      {&I::RetrieveGridTemplatePath, "grid template", false, L"grid", L"grid"}};
  for (const Case& c : cases) {
    for (const uint32_t product : {72, 128}) {
      SCOPED_TRACE(c.what);
      Detector detector(product, kSize);
      const auto query = [&](wchar_t* out) { return (*detector.calibration.*c.query)(out); };
      wchar_t path[kPathCapacity] = {};
      EXPECT_EQ(query(path), ResultCode::WrongState);
      RequireOk(detector.Initialize());
      // Between Initialize and Prepare the offset, gain and defect paths are not yet known, while
      // the other three can already be given.
      EXPECT_EQ(query(path), c.needsSelection ? ResultCode::TemplatesNotSelected : ResultCode::Ok);
      RequireOk(detector.Prepare(0));
      // The paths must follow the new subset without another Prepare: they are expected under
      // Correct/Other.
      RequireOk(detector->SwitchSubset(L"Other"));
      EXPECT_EQ(query(nullptr), ResultCode::InvalidArgument);
      EXPECT_THAT(detector.Log(),
                  HasSubstr("[alarm] Failed to retrieve the path of " + c.what + "...(20)"));

      ASSERT_EQ(query(path), ResultCode::Ok);
      EXPECT_EQ(path, detector.folder.Path(std::wstring(L"Correct/Other/") +
                                           (product == 128 ? c.sizelessName : c.name)));
      const std::string line =
          "[info] Retrieved the path of " + c.what + "..." + WStringToUtf8(path);
      // The grid query succeeds like the others but is expected to leave no such line in the log.
      EXPECT_EQ(detector.Log().find(line) != std::string::npos, c.what != "grid template");
    }
  }
}

TEST(PathQueries, FollowTheModeAttributesWhileTheWritersKeepThoseOfTheSelection) {
  SeriesDetector detector(48, kSize, Continuous(), "[offset]\nCfg_PreOffsetTotalFrames=1");
  detector.host[Attr::FramePeriod] = 40;
  RequireOk(detector.Prepare(0));
  // The period changes after Prepare has taken the selection at 40. The query must name the file
  // for 66, while the series below still writes the one for 40.
  detector.host[Attr::FramePeriod] = 66;
  wchar_t path[kPathCapacity] = {};
  ASSERT_EQ(detector->RetrievePreOffsetTemplatePath(path), ResultCode::Ok);
  EXPECT_EQ(path, detector.Path(L"offset_6x4_129_66.off"));

  RequireOk(detector->PreparePreOffsetTemplate());
  detector.PushFlat(1000);
  RequireOk(detector->GeneratePreOffsetTemplate());
  EXPECT_TRUE(detector.Has(L"offset_6x4_129_40.off"));
}

}  // namespace
}  // namespace fpdcalib::test
