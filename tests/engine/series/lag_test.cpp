/*
 * Plants a known lag in synthetic exposures and checks that the generated lag template recovers
 * it, that gain correction removes it and that the gain template stays free of it. LagDetector
 * pushes a frame with a given exposure line and then selects it into one of ten slots. One
 * GenerateGainTemplate call makes both templates from the selected frames, and when the lag
 * template alone fails, that is logged but the call still succeeds. Preparing the series anew
 * empties the slots.
 */
#include <cmath>
#include <filesystem>
#include <numeric>
#include <utility>

#include "engine/series/series_detector.h"

namespace fpdcalib::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// A read-out takes 199.76 ms, so a delay of 300 ms has a lag count of 2.
constexpr Size kSize{256, 1000};
constexpr wchar_t kTemplate[] = L"lag_256x1000_matrix.lag";
constexpr wchar_t kGainTemplate[] = L"gain_256x1000.gn";

/// The share by which the rows above an exposure line are brighter than those below.
double PlantedLag(int line, int block) { return 0.018 + 2e-8 * line * line + 0.002 * block; }

/// An offset-corrected flat field without lag.
double PlantedFlat(int y, int x, double dose) {
  // The pattern term runs from -3.5 to 3.5, so it shifts a pixel by at most 1.75 % of the dose and
  // averages out over eight neighbours in a row.
  return 100 + dose * (1 + 0.005 * ((x * 7 + y * 3) % 8 - 3.5));
}

class LagDetector : public SeriesDetector {
 public:
  explicit LagDetector(Size frameSize = kSize, const std::string& calibIni = {})
      : SeriesDetector(72, frameSize, ExpLineAcquisition(ExpLineSubMode::Lag), calibIni) {
    host[Attr::DebugWord] = DebugWord::RawAccess | DebugWord::Details;
    Begin();
  }

  void Begin() {
    RequireOk(Prepare(CorrectOption::DetectorPreOffset));
    RequireOk(calibration->PrepareGainTemplate());
  }

  // Rows from the line on are divided by 1 + lag, which makes the rows above brighter by that
  // share. With a lag of 0.02, a pixel of 10100 becomes 9902 below the line.
  Pixels Expose(int line, double dose) {
    const Frame frame = MakeImage(size, [&](int y, int x) {
      const double lag = y >= line ? PlantedLag(line, x / 128) : 0;
      return std::round(PlantedFlat(y, x, dose) / (1 + lag) + noise * random_.Between(-1, 1));
    });
    return Push(frame, Info(ImageType::Light, line)).value().pixels;
  }

  // SelectGainFrame is given no pixels and takes the frame pushed last, so the exposure has to
  // come directly before it.
  ResultCode Select(int index, int line, double dose = 10000) {
    Expose(line, dose);
    return calibration->SelectGainFrame(0, index);
  }

  /// Ten frames with the lines 40, 142, ..., 958, out of order. From one line to the next the dose
  /// rises by `doseStep`.
  void SelectAll(double dose = 10000, double doseStep = 0) {
    for (int index = 0; index < 10; ++index) {
      // Multiples of 3 modulo 10 reach each position once: 0, 3, 6, 9, 2, 5, 8, 1, 4, 7. The dose
      // follows the position, not the index.
      const int position = index * 3 % 10;
      RequireOk(Select(index, 40 + 102 * position, dose + doseStep * position));
    }
  }

  double noise = 0;

 private:
  Random random_;
};

/// By how many percent the 50 rows above `line` are brighter than the 50 rows from it on.
double StepPercent(const Pixels& pixels, int line) {
  // The sums need 50 rows on either side of the line and a frame as wide as kSize.
  const auto sum = [&](int firstRow) {
    const auto first = pixels.begin() + ptrdiff_t{firstRow} * kSize.width;
    return std::accumulate(first, first + ptrdiff_t{50} * kSize.width, 0.0);
  };
  return 100 * (sum(line - 50) / sum(line) - 1);
}

TEST(LagTemplate, RemovesTheStepAtAnExposureLineThatItHasNotSeen) {
  LagDetector detector;
  detector.noise = 30;
  EXPECT_EQ(detector.host[Attr::GainFramesNeeded], 10U);
  detector.SelectAll();
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

  ASSERT_EQ(detector.Prepare(CorrectOption::DetectorPreOffset | CorrectOption::Gain),
            ResultCode::Ok);
  const double after = StepPercent(detector.Expose(450, 9000), 450);
  // The file is looked up again at the next push, so deleting it turns lag correction off without
  // another Prepare. The frame still comes out.
  std::filesystem::remove(ToStdPath(detector.Path(kTemplate)));
  const double before = StepPercent(detector.Expose(450, 9000), 450);
  RecordProperty("StepPercentBefore", std::to_string(before));
  RecordProperty("StepPercentAfter", std::to_string(after));
  EXPECT_NEAR(before, 2.3, 0.05);
  EXPECT_NEAR(after, 0, 0.03);
  EXPECT_TRUE(detector.Logged("[debug] Failed to do lag while load template. (14)"));
}

TEST(LagTemplate, HoldsTheLagOfEveryRowAndBlockOverTheFactorOfItsTiming) {
  struct Case {
    // The lag count is the delay in read-outs, rounded up: 500 / 199.76 = 2.5 gives 3.
    uint32_t option, delay, mode, lagCount;
    // The planted lag divided by the table entry. With 0.75, the planted 0.02 of row 0, block 1 is
    // stored as about 0.0267.
    double factor;
  };
  const Case cases[] = {
      {CorrectOption::DetectorPreOffset, 300, 2, 2, 1},
      {CorrectOption::TemplateOffset, 500, 2, 3, 0.75},
      {CorrectOption::DetectorPreOffset, 100, 2, 1, 1 / (0.75 * 0.75)},
      {CorrectOption::PairedOffset, 500, 1, 3, 0.8},
      {CorrectOption::DetectorPostOffset, 1300, 1, 7, 1},  // The model's factor is 0,
      {CorrectOption::DetectorPostOffset, 1500, 1, 8, 1},  // and here below 0.
      {0, 500, 0, 3, 1}};
  LagDetector detector(kSize, "[gain]\nCfg_CalcGainValueMethod=3");
  detector.SetHeaderAttributes();
  detector.SelectAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", delay " << c.delay);
    detector.host[Attr::FrameOption] = c.option;
    detector.host[Attr::DelayTime] = c.delay;
    // An unreadable file gives way to the new one. Without this, the first case's template with
    // lag count 2 would stay when the second case comes with 3.
    detector.Write(kTemplate, "damaged");
    ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

    const StoredFile file = detector.Stored(kTemplate);
    const auto level = file.At<uint32_t>(418);
    EXPECT_NEAR(level, 10000, 50);
    EXPECT_EQ(file.TypeName(), "lag");
    EXPECT_EQ(file.Settings(), BytesOf({{402, 256},
                                        {404, 1000},
                                        {406, 3},
                                        {407, 7},
                                        {410, c.mode},
                                        {411, 9},
                                        {414, c.lagCount},
                                        {418, level}}));
    const std::vector<double> table = file.Block<double>();
    ASSERT_EQ(table.size(), 2000U);
    // A row has two entries, one per block of 128 columns, so 1999 is the second block of the last
    // row.
    for (const int i : {0, 1, 1000, 1001, 1998, 1999}) {
      EXPECT_NEAR(table[i] * c.factor, PlantedLag(i / 2, i % 2), 2e-4) << i;
    }
  }
  EXPECT_TRUE(
      detector.Logged("[debug] * factor=1.333333,delay=500,integ=35,threshold=0.750,offset=2"));
}

TEST(LagTemplate, ComposesTheGainPlaneFromEverySecondFrameWithoutStepsOrSeams) {
  LagDetector detector;
  // The frames that count have the doses 9100, 9300, ..., 9900; rows at their lines lack one each.
  detector.SelectAll(9000, 100);
  ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

  const StoredFile file = detector.Stored(kGainTemplate);
  EXPECT_EQ(file.At<uint16_t>(410), 1);
  const Pixels plane = file.Block();
  ASSERT_EQ(plane.size(), kSize.Area());
  double worst = 0;
  for (int i = 0; i < std::ssize(plane); ++i) {
    worst = std::max(worst, std::abs(plane[i] - PlantedFlat(i / 256, i % 256, 9500)));
  }
  EXPECT_LT(worst, 6);
  // The level is that of the same frames: the upper median of the pattern, where it has no lag.
  EXPECT_NEAR(detector.Stored(kTemplate).At<int32_t>(418), 100 + 9500 * 1.0025, 1);
}

// A stored template with a smaller lag count than the new one stays. With equal counts, a stored
// level of 8000 holds against a new one of about 7100 but 7999 does not, and even 9999 gives way
// to about 9100.
TEST(LagTemplate, GivesWayOnlyToOneThatIsAsGood) {
  struct Case {
    int32_t storedCount, storedLevel;
    uint32_t delay;
    int dose;
    bool replaced;
  };
  const Case cases[] = {{3, 8000, 500, 7000, false},
                        {3, 7999, 500, 7000, true},
                        {3, 8000, 500, 9000, true},
                        {2, 7999, 500, 9000, false},
                        {2, 9999, 300, 9000, true}};
  LagDetector detector;
  int selectedDose = 0;
  for (const Case& c : cases) {
    // Selected frames survive generation, so ten new ones are pushed only when the dose changes,
    // here for the first and the third case.
    if (std::exchange(selectedDose, c.dose) != c.dose) detector.SelectAll(c.dose);
    // Emptying the gain file shows that the gain template is written even where the lag template
    // stays.
    detector.Write(kGainTemplate, "");
    CLagTemplateFile stored;
    stored.SetLagParam1(c.storedCount);
    stored.SetLagParam2(c.storedLevel);
    RequireOk(stored.SetData(kSize, {Image<double>({2, 1000}).Bytes()}));
    RequireOk(stored.Save(detector.Path(kTemplate), true));

    detector.host[Attr::DelayTime] = c.delay;
    ASSERT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);
    // The stored table is all zeros, while the planted lag of row 0, block 0 is 0.018, so a
    // nonzero first entry means replaced.
    EXPECT_EQ(detector.Stored(kTemplate).Block<double>()[0] != 0, c.replaced) << &c - cases;
    EXPECT_EQ(detector.Stored(kGainTemplate).TypeName(), "gain");
  }
}

TEST(LagTemplate, IsNotWrittenWhenItsFitHasNoSolution) {
  LagDetector detector({128, 1000});  // No line can be fitted through a single block.
  detector.SelectAll();
  EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);
  EXPECT_TRUE(detector.Logged("[warn] Failed to save lag template...(3001)"));
  EXPECT_THAT(detector.folder.List(L"Correct/Default"),
              ElementsAre("gain_128x1000.gn", "gainframes"));
}

TEST(LagTemplate, IsNotReadBeyondItsBlockOrWhenItIsForeign) {
  LagDetector detector;
  // A flat plane of 1100 at level 1100 makes gain correction an identity, so any change to a pixel
  // below comes from the lag.
  WriteGainTemplate(detector.Path(kGainTemplate), {{Frame(kSize, 1100), 1100}});
  ASSERT_EQ(detector.Prepare(CorrectOption::DetectorPreOffset | CorrectOption::Gain),
            ResultCode::Ok);
  const auto lastPixel = [&](std::wstring_view type, Size size, uint16_t scrambled, int line) {
    Image<double> table({2, 500});
    table(499, 1) = 0.25;
    CCommonTemplateFile file(type);
    file.SetEncodedFlag(scrambled);
    RequireOk(file.SetData(size, {table.Bytes()}));
    RequireOk(file.Save(detector.Path(kTemplate), true));
    return detector.Push(Frame(kSize, 1000), Detector::Info(ImageType::Light, line))
        .value()
        .pixels.back();
  };
  for (const uint16_t scrambled : {0, 1}) {
    EXPECT_EQ(lastPixel(L"lag", kSize, scrambled, 499), 1250);
    EXPECT_EQ(lastPixel(L"lag", kSize, scrambled, 500), 1000);
  }
  EXPECT_TRUE(detector.Logged("[debug] Failed to do lag while load template. (15)"));
  EXPECT_EQ(lastPixel(L"kp", kSize, 0, 499), 1000);
  EXPECT_EQ(lastPixel(L"lag", {256, 999}, 0, 499), 1000);
}

// A line must lie from 30 to 970 and more than 100 rows from the lines of other slots: beside 30,
// 130 is refused and 131 taken. A slot's own former line does not count, so 140 may replace 131.
// In these steps the pairs are half the frames, rounded up.
TEST(LagSeries, TakesOnlyLinesThatKeepTheirDistances) {
  struct Step {
    int index, line;
    ResultCode result;
    uint32_t frames, pairs;
  };
  using enum ResultCode;
  const Step steps[] = {{10, 500, InvalidArgument, 0, 0},
                        {-1, 500, InvalidArgument, 0, 0},
                        {0, 29, FrameRejected, 0, 0},
                        {0, 971, FrameRejected, 0, 0},
                        {0, 30, Ok, 1, 1},
                        {9, 970, Ok, 2, 1},
                        {3, 130, FrameRejected, 2, 1},
                        {3, 870, FrameRejected, 2, 1},
                        {3, 131, Ok, 3, 2},
                        {3, 140, Ok, 3, 2},
                        {4, 869, Ok, 4, 2},
                        // A refused frame has displaced its namesake all the same.
                        {4, 150, FrameRejected, 3, 2},
                        {5, 860, Ok, 4, 2}};
  LagDetector detector({4, 1000});
  for (const Step& step : steps) {
    SCOPED_TRACE(&step - steps);
    EXPECT_EQ(detector.Select(step.index, step.line), step.result);
    EXPECT_EQ(detector.host[Attr::GainFramesSelected], step.frames);
    EXPECT_EQ(detector.host[Attr::LagPairsSelected], step.pairs);
  }
  EXPECT_EQ(detector.Stored(L"gainframes/03.raw").TypeName(), "gain frames");
  EXPECT_TRUE(
      detector.Logged("[info] Selected the lately frame for generation of gain template...(9->2)"));
}

TEST(LagSeries, NeedsAllTenFramesOfOneSeries) {
  LagDetector detector({4, 1000});
  detector.SelectAll();
  EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::Ok);

  detector.Begin();
  // Begin has dropped the ten frames. An empty series is logged with 5 and one with nine frames
  // with 3005, though both calls return FramesMissing.
  EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::FramesMissing);
  EXPECT_THAT(detector.Log(), HasSubstr("[warn] Failed to save lag template...(5)"));
  for (int index = 0; index < 9; ++index) RequireOk(detector.Select(index, 40 + 102 * index));
  EXPECT_EQ(detector->GenerateGainTemplate(), ResultCode::FramesMissing);
  EXPECT_THAT(detector.Log(), HasSubstr("[warn] Failed to save lag template...(3005)"));
}

}  // namespace
}  // namespace fpdcalib::test
