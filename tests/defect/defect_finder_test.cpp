/*
 * Runs whole defect searches on small synthetic series of light and dark frames, then checks the
 * raw files, stored pairs and dropped lines such searches rest on. A test first puts numbered
 * frame pairs into the series' folder, by Store, StoreFlat or Expose, and only then calls Find
 * with its settings as key text. The outcome is read from the result code, series.map and
 * series.record. Many tests search one series several times, so they check each outcome before the
 * next search replaces it.
 */
#include <gmock/gmock.h>

#include <climits>
#include <map>
#include <set>

#include "defect/finder/dropped_lines.h"
#include "defect/finder/reference_frames.h"
#include "defect/finder/search.h"
#include "defect/simulated_series.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

using testing::Each;
using testing::ElementsAre;

// Callers append further keys straight to this text, without a separator of their own. Methods 6
// and 8 get an additional set of cuts.
std::string Method(int number) {
  return "Cfg_FindMethod=" + std::to_string(number) + "\n" + kHardCuts +
         (number == 6 || number == 8 ? kFirstDoseCuts : "");
}

// Gives a view into the frame, not a copy. A temporary frame may be passed where the view is used
// up within the same full expression.
std::string_view BytesOf(const Frame& frame) {
  return {reinterpret_cast<const char*>(frame.Data()), frame.Bytes().size()};
}

int MarkCount(const Map& map) {
  return static_cast<int>(std::ranges::count(map.Pixels(), kMarked));
}

/// The counters of the steps that marked something.
std::set<int> ActiveSteps(const DefectFindConfig& record) {
  std::set<int> steps;
  for (int step = 0; step < std::ssize(record.stepCount); ++step) {
    if (record.stepCount[step] > 0) steps.insert(step);
  }
  return steps;
}

/// Pairs without noise, of a panel without any spread.
void StoreFlat(const SimulatedSeries& series, std::initializer_list<uint16_t> lightLevels) {
  // Numbers the pairs from 1 in the order of the list. With the dark level at 1000, a light level
  // of 9000 leaves a difference of 8000.
  int number = 0;
  for (const uint16_t level : lightLevels) {
    series.Store(++number, Frame(series.map.GetSize(), level), Frame(series.map.GetSize(), 1000));
  }
}

TEST(DefectFinder, EachMethodFindsItsKindsOfDefectAndNothingElse) {
  constexpr Size kSize{256, 160};  // Large enough for threads.
  const struct {
    int y, x;
    SimulatedPixel pixel;
  } kDefects[] = {
      {10, 10, {.gain = 0}},         {20, 130, {.gain = 0.8F}}, {100, 30, {.dark = 2500}},
      {110, 200, {.lowGain = 0.9F}}, {150, 100, {.noise = 10}},
  };
  // These two are indices into kDefects, so reordering that table changes which defect a method is
  // expected to miss.
  constexpr int kHot = 2;
  constexpr int kNoisy = 4;
  Image<SimulatedPixel> panel = GoodPanel(kSize);
  for (const auto& defect : kDefects) panel(defect.y, defect.x) = defect.pixel;
  SimulatedSeries series(kSize, 3, 10);
  series.Expose(panel);

  const std::map<int, int> missedBy = {{0, kHot}, {4, kHot}, {6, kNoisy}, {7, kHot}, {8, kNoisy}};
  for (int method = 0; method <= 10; ++method) {
    // No defect has the index -1, so a method without an entry must find all five.
    const int missed = missedBy.contains(method) ? missedBy.at(method) : -1;
    Map expected(kSize);
    for (int kind = 0; kind < std::ssize(kDefects); ++kind) {
      if (kind != missed) expected(kDefects[kind].y, kDefects[kind].x) = kMarked;
    }
    const std::string keys =
        Method(method) + "Cfg_GridLength=80\nCfg_StdWeakCut5Min=9\nCfg_StdWeakCut5Max=9\n" +
        (method == 4 ? "Cfg_StdWeakCut4Min=1000\nCfg_StdWeakCut4Max=1000\n" : "");
    for (const char* mode : {"", "Cfg_EnablePreGridPartition=1\n"}) {
      ASSERT_EQ(series.Find(keys + mode), FindResult::Ok);
      // Comparing whole maps also catches marks on good pixels and marks left over from the search
      // before.
      EXPECT_TRUE(series.map == expected) << "method " << method << " " << mode;
    }
  }
}

TEST(DefectFinder, EachStepCountsTheOutliersOfAllItsFrames) {
  // Each of the four flat pairs has one outlier of its own in light and one in dark.
  constexpr Size kSize{24, 24};
  SimulatedSeries series(kSize, 2, 3);
  for (int number = 1; number <= 4; ++number) {
    Frame light(kSize, number == 1 ? 5000 : 9000);
    Frame dark(kSize, 1000);
    light(number, 10) += 500;
    light(number, 15) += 500;
    // Column 15 is raised in both frames, so its difference stays at the flat level: 9500 - 1500 =
    // 8000. Only column 10 stands out in light minus dark, while light alone shows both.
    dark(number, 15) += 500;
    series.Store(number, light, dark);
  }
  // Maps a step to its expected counter. In methods 0 and 2 the counts 3 and 1 match the three
  // pairs at 9000 and the one at 5000; a 4 covers the four pairs together.
  const std::pair<int, std::map<int, int>> cases[] = {
      {0, {{3, 3}, {4, 3}, {5, 1}, {15, 3}, {16, 3}, {17, 1}}},
      {1, {{5, 4}, {6, 4}, {19, 4}}},
      {2, {{3, 3}, {4, 3}, {5, 1}, {16, 3}, {17, 1}, {20, 4}}},
      {5, {{6, 4}, {7, 4}, {19, 4}}},
      {8, {{3, 1}, {4, 1}, {15, 1}}},  // Without a segment length its line test is rejected.
      {10, {{5, 4}, {6, 4}, {19, 4}, {20, 4}}},
      {-1, {{5, 4}, {17, 4}}},
  };
  const std::string noNoiseIsGood =
      "Cfg_StdWeakCut1Min=0\nCfg_StdWeakCut1Min2=0\nCfg_StdWeakCut2Min=0\nCfg_StdWeakCut2Min2=0\n";
  for (const auto& [method, expected] : cases) {
    ASSERT_EQ(series.Find(Method(method) + (method == 8 ? "" : noNoiseIsGood)), FindResult::Ok);
    std::map<int, int> counts;
    for (int step = 0; step < std::ssize(series.record.stepCount); ++step) {
      // Takes negative counters too, whereas ActiveSteps takes only those above 0.
      if (series.record.stepCount[step] != 0) counts[step] = series.record.stepCount[step];
    }
    counts.erase(11);  // The key mean.
    EXPECT_EQ(counts, expected) << method;
  }
}

TEST(DefectFinder, AMarkedHotPixelHidesALesserOneOnlyInMethods9And10) {
  SimulatedSeries series({24, 24}, 1, 1);
  Frame dark({24, 24}, 1000);
  dark(10, 10) = 40000;
  dark(12, 12) = 3000;
  // The difference is 8000 everywhere, so only the separate frames show the two pixels. Over the
  // whole dark frame, the pixel at 40000 alone brings sigma to about 1625, which puts 3000 only
  // 1.2 sigma above 1000. Without it sigma is about 83, and 3000 lies some 24 sigma up.
  series.Store(1, MakeImage({24, 24}, [&](int y, int x) { return dark(y, x) + 8000; }), dark);
  for (const auto& [method, found] : {std::pair(2, 1), {3, 1}, {9, 0}, {10, 0}}) {
    ASSERT_EQ(series.Find(Method(method) + "Cfg_StdHardCut1Max2=30000\n"), FindResult::Ok);
    EXPECT_EQ(series.record.stepCount[20], found) << method;
  }
}

TEST(DefectFinder, LineTestsRunInTheirMethodsOnly) {
  constexpr Size kSize{200, 40};
  Image<SimulatedPixel> panel = GoodPanel(kSize);
  // The column is weak over its full height, so condemning it gives exactly kSize.height marks.
  for (int y = 0; y < kSize.height; ++y) panel(y, 62).gain = 0.5F;
  SimulatedSeries series(kSize, 1, 2);
  series.Expose(panel);
  std::string keys = "Cfg_StdWeakCut4MM2=0.9\nCfg_StdWeakCut4S2=20\nCfg_StdWeakCut4L2=0.2\n";
  keys += "Cfg_StdWeakCut4G2=0.2\n";
  // Blocks of one pixel switch the block tests off.
  keys += "Cfg_GridLength=1\nCfg_StdWeakCut1Min=0\nCfg_StdWeakCut1Min2=0\n";
  keys += "Cfg_StdWeakCut1Max=99\nCfg_StdWeakCut1Max2=99\nCfg_GridMinLength=1\n";
  const std::pair<int, std::set<int>> cases[] = {
      {0, {}}, {4, {6}}, {7, {6}}, {6, {11}}, {8, {11, 18}}};
  for (const auto& [method, steps] : cases) {
    ASSERT_EQ(series.Find(Method(method) + keys), FindResult::Ok);
    EXPECT_EQ(ActiveSteps(series.record), steps) << method;
    // Step 11 holds the key mean and not a number of marks, so method 6 has an active step and
    // still an empty map.
    EXPECT_EQ(MarkCount(series.map), method == 0 || method == 6 ? 0 : kSize.height) << method;
  }
}

TEST(DefectFinder, BuiltInHardCutCondemnsAPanelWithALowDarkLevel) {
  SimulatedSeries series({8, 6}, 1, 2);
  StoreFlat(series, {9000, 9000});
  ASSERT_EQ(series.Find(""), FindResult::Ok);
  EXPECT_THAT(series.map.Pixels(), Each(kMarked));
  EXPECT_EQ(ActiveSteps(series.record), std::set{0});  // No key mean, so no second pass.
  // 8 x 6 pixels, each counted once although the two pairs are alike.
  EXPECT_EQ(series.record.stepCount[0], 48);
  EXPECT_EQ(series.record.stepFrame[0], 1);

  // The dark level is 1000 itself, so a cut at just that value must not mark it.
  for (const char* cut : {"1000", "0"}) {
    const std::string keys = std::string("Cfg_FindMethod=5\nCfg_StdHardCut1Min=") + cut;
    ASSERT_EQ(series.Find(keys), FindResult::Ok);
    EXPECT_EQ(MarkCount(series.map), 0) << cut;
  }
}

TEST(DefectFinder, GainImageSkipsSeamsAndTheLastFrameOfADualProduct) {
  SimulatedSeries series({4, 2}, 2, 3);
  StoreFlat(series, {2000, 3000, 3003, 9000});
  series.run.dropped.columns = {1};
  series.run.dualFrameProduct = true;
  ASSERT_EQ(series.Find(Method(0)), FindResult::Ok);
  EXPECT_THAT(series.map.Row(1), ElementsAre(0, kMarked, 0, 0));
  EXPECT_TRUE(series.record.gainByDefect.empty());

  series.config.defectGenConfig.Cfg_EnableGenGainByDefect = true;
  // The keys are set apart from the search here, so that the dark override can be put in between.
  series.Configure(Method(0));
  const Frame dark = MakeImage({4, 2}, [](int, int x) { return 1000 + x; });
  series.record.darkOverride = dark;
  ASSERT_EQ(series.Find(), FindResult::Ok);
  // The span takes the second row of the first image and the first row of the second. The first
  // image averages 3000 and 3003 to 3001, rounded down, and 3001 - 1000 + 100 = 2101 at x = 0. The
  // second comes from the last frame: 9000 - 1000 + 100 = 8100. The dark rises by 1 per column,
  // and the dropped column stays 0.
  EXPECT_THAT(std::span(series.record.gainByDefect).subspan(4, 8),
              ElementsAre(2101, 0, 2099, 2098, 8100, 0, 8098, 8097));

  // Set aside, the only frame of the highest dose leaves nothing to average, and no 0 to divide by.
  SimulatedSeries single({2, 2}, 1, 1);
  StoreFlat(single, {9000});
  single.run.dualFrameProduct = true;
  single.config.defectGenConfig.Cfg_EnableGenGainByDefect = true;
  ASSERT_EQ(single.Find(Method(0)), FindResult::Ok);
  EXPECT_THAT(single.record.gainByDefect, ElementsAre(100, 100, 100, 100, 8100, 8100, 8100, 8100));
}

TEST(DefectFinder, FullFieldTestsTheBorderAgainstTheInsideWithTheEdgeFactors) {
  constexpr Size kSize{24, 24};
  SimulatedSeries series(kSize, 1, 1);
  Frame light = MakeImage(kSize, [](int y, int x) { return (x + y) % 2 == 0 ? 4999 : 5001; });
  light(0, 4) = 5015;  // 15 sigma of the inside above its median.
  light(1, 4) = 5030;
  series.Store(1, light, Frame(kSize, 1000));
  // The two planted pixels lie in the top two rows, which the edge key of 2 makes the border. The
  // edge factor 20 falls between their 15 and 30 sigma.
  const std::string keys = Method(11) +
                           "Cfg_GridLength=8\nCfg_FullFieldEdgeTop=2\nCfg_StdWeakCut3EdgeMin=20\n"
                           "Cfg_StdWeakCut3EdgeMax=20\n";
  const auto marked = [&](const std::string& moreKeys) {
    EXPECT_EQ(series.Find(keys + moreKeys), FindResult::Ok);
    std::vector<int> values;
    for (size_t i = 0; i < kSize.Area(); ++i) {
      if (series.map.Pixels()[i] != 0) values.push_back(light.Pixels()[i]);
    }
    return values;
  };
  // Otherwise the outliers widen the spread, which one round after another narrows.
  EXPECT_THAT(marked(""), ElementsAre(5015, 5030));
  series.config.Cfg_EnableFullField = true;
  EXPECT_THAT(marked(""), ElementsAre(5030));
  EXPECT_THAT(marked("Cfg_EnablePreGridPartition=1\n"), ElementsAre(5030));
}

TEST(DefectFinder, DumpsNormalisedFrames) {
  SimulatedSeries series({2, 2}, 2, 1);
  const auto light = [](int left, int right) {
    return MakeImage({2, 2}, [&](int, int x) { return 1000 + (x == 0 ? left : right); });
  };
  series.Store(1, light(1001, 1500), Frame({2, 2}, 1000));
  series.Store(2, light(2000, 4000), Frame({2, 2}, 1000));
  series.folder.MakeFolder(L"dftgain");
  series.run.debugOutput = true;
  ASSERT_EQ(series.Find(Method(0)), FindResult::Ok);
  // Key mean 3000, base 100; 1501.5 is rounded up.
  EXPECT_EQ(series.folder.Read(L"dftgain/1.raw"), BytesOf(light(602, 225)));
}

TEST(DefectFinder, RoundsHalvesUpAndNothingBelowThem) {
  // The expected value is worked out in double, as 0.5 is a double. In float, the sum of 0.5 and
  // the float just below it would already round to 1. The outer entries check the limits 0 and
  // 65535.
  for (const float half : {-0.5F, 0.5F, 1.5F, 2.5F, 1023.5F, 65534.5F, 65535.5F, 1e20F}) {
    for (const float value : {std::nextafter(half, 0.0F), half, std::nextafter(half, 1e30F)}) {
      // Not std::round: MinGW's takes the float below 0.5 to 1.
      EXPECT_EQ(RoundToPixel(value), std::clamp(std::floor(value + 0.5), 0.0, 65535.0)) << value;
    }
  }
}

TEST(DefectFinder, LimitsTheChamferToTheFrame) {
  SimulatedSeries series({10, 8}, 1, 1);
  Frame light({10, 8}, 9000);
  light(0, 0) = light(3, 9) = light(4, 0) = 0;
  series.Store(1, light, Frame({10, 8}, 1000));
  series.config.Cfg_ChamferingLength = 99;
  ASSERT_EQ(series.Find(Method(6)), FindResult::Ok);
  // The length 99 comes down to 4, half the height. Row y then loses 4 - y pixels on each side, so
  // (3, 9) is the last pixel inside the right corner and (4, 0) lies just below the left one.
  // Columns 4 and 5 remain between the corners in row 0.
  EXPECT_EQ(series.record.chamferLength, 4);
  EXPECT_EQ(series.record.chamferReplaceArea, (Rect{4, 0, 5, 4}));
  EXPECT_EQ(MarkCount(series.map), 1);
  EXPECT_EQ(series.map(4, 0), kMarked);
}

TEST(DefectFinder, ReportsItsFailures) {
  SimulatedSeries series({8, 8}, 1, 2);
  StoreFlat(series, {9000, 9000});
  {
    FakeSystem system;
    system.threadsLeft = 0;
    EXPECT_EQ(series.Find(Method(5) + "Cfg_GridLength=4\n"), FindResult::Failed);
    EXPECT_EQ(series.Find(Method(5) + "Cfg_GridLength=4\nCfg_EnablePreGridPartition=1\n"),
              FindResult::Ok);
  }
  // Only two pairs are stored, so the search runs into a missing one.
  series.run.framesOfHighestDose = INT_MAX;
  EXPECT_EQ(series.Find(Method(6)), FindResult::UnusablePair);
  EXPECT_EQ(series.Find(""), FindResult::UnusablePair);
  EXPECT_EQ(MarkCount(series.map), 64);  // What the two pairs gave.

  // These counts are refused as input, unlike the INT_MAX frames above, which got as far as
  // loading pairs.
  for (const auto& [doses, frames] : {std::pair(0, 2), {16, 2}, {INT_MAX, 2}, {2, 0}}) {
    series.run.doseCount = doses;
    series.run.framesOfHighestDose = frames;
    EXPECT_EQ(series.Find(""), FindResult::BadInput) << doses;
  }
}

TEST(ReferenceFrames, RawFilesHoldTheFrameOrItsInside) {
  const TempFolder folder;
  const ReferenceSource source{folder.Path(), {4, 3}, {1, 1, 1, 0}, true};
  FramePair pair;
  folder.Write(L"dftlight/7.raw", BytesOf(Frame({4, 3}, 5)));
  EXPECT_EQ(LoadDefectFrames(source, 7, pair), FindResult::Failed);
  folder.Write(L"dftdark/7.raw", BytesOf(Frame({4, 3}, 9)));
  ASSERT_EQ(LoadDefectFrames(source, 7, pair), FindResult::Ok);

  // The margins of 1 left, top and right leave an inside of 2 x 2. A file of that size is put in
  // its place and the margin becomes 0, even though the pair held a full dark frame of 9s before.
  folder.Write(L"dftdark/7.raw", BytesOf(Frame({2, 2}, 3)));
  ASSERT_EQ(LoadDefectFrames(source, 7, pair), FindResult::Ok);
  EXPECT_THAT(pair.Light().Pixels(), Each(5));
  EXPECT_THAT(pair.Dark().Pixels(), ElementsAre(0, 0, 0, 0, 0, 3, 3, 0, 0, 3, 3, 0));

  // Eight pixels fit neither the frame of 12 nor the inside of 4.
  folder.Write(L"dftdark/7.raw", BytesOf(Frame({4, 2})));
  EXPECT_EQ(LoadDefectFrames(source, 7, pair), FindResult::Failed);
}

TEST(ReferenceFrames, ARawDumpReportsWhatItCannotWrite) {
  const TempFolder folder;
  const Frame frame({3, 2}, 0x1234);
  ASSERT_TRUE(WriteU16RawFile(frame, folder.Path(L"1.raw")));
  EXPECT_EQ(folder.Read(L"1.raw"), BytesOf(frame));
  EXPECT_FALSE(WriteU16RawFile(Frame(), folder.Path(L"2.raw")));
  FakeSystem system;
  system.FillDisk();
  EXPECT_FALSE(WriteU16RawFile(frame, folder.Path(L"3.raw")));
  // The two failed dumps leave no file behind, not even a partial one.
  EXPECT_THAT(folder.List(), ElementsAre("1.raw"));
}

TEST(ReferenceFrames, StoredPairsMustHoldTwoWholeFrames) {
  const SimulatedSeries series({4, 3}, 1, 1);
  series.Store(1, Frame({4, 3}), Frame({4, 3}));
  // Has the right number of pixels in the wrong shape. Pair 3 has a short dark frame, and pair 4
  // is never stored.
  series.Store(2, Frame({3, 4}), Frame({3, 4}));
  series.Store(3, Frame({4, 3}), Frame({4, 2}));
  FramePair pair;
  for (const int number : {1, 2, 3, 4}) {
    EXPECT_EQ(LoadDefectFrames({series.folder.Path(), {4, 3}}, number, pair),
              number == 1 ? FindResult::Ok : FindResult::UnusablePair);
  }
}

TEST(DroppedLines, AreCutOutAndPutBack) {
  const DroppedLines lines{{0, 2, 4}, {1, 2}};
  Frame frame = MakeImage({5, 4}, [](int y, int x) { return 10 * y + x; });
  const FrameView reduced = RemoveDummyLines(frame, lines);
  EXPECT_THAT(reduced.Pixels(), ElementsAre(1, 3, 31, 33));
  Frame full({5, 4}, 7);
  // The dropped columns 0, 2, 4 and rows 1, 2 are written as 0, so none of the 7s survives.
  InsertDummyLinesU16(reduced, lines, full);
  EXPECT_EQ(full, MakeImage({5, 4}, [](int y, int x) {
              return y % 3 == 0 && x % 2 == 1 ? 10 * y + x : 0;
            }));
}

}  // namespace
}  // namespace fpdcalib::test
