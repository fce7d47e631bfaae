// Every plain key with its section, its field, its default and its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <variant>
#include <vector>

#include "config/calib_config.h"
#include "support/temp_folder.h"

namespace fpdcalib::test {
namespace {

// One key of an ini file and the field it fills. The row points into the CalibValues object that
// its table was built for, so it must not outlive that object, and storing through it changes that
// object.
struct KeyRow {
  std::string name;
  // The alternative held is the type of the field, which Store uses for its cast. A field of a
  // type that is not listed here needs a new alternative.
  std::variant<bool*, int8_t*, uint8_t*, uint16_t*, int32_t*, uint32_t*, float*, double*> field;
  // A double holds 32-bit integers exactly, so one column serves switches, integers and fractions
  // alike.
  double defaultValue;
  // A row without limits keeps the whole range of int, so clamping leaves the test values as they
  // are. A row with one number after the default sets only the lower limit: Cfg_MaxGainPoints has
  // default 1 and lower limit 1.
  int low = INT_MIN;
  int high = INT_MAX;
};
using KeyRows = std::vector<KeyRow>;

KeyRows OffsetKeys(CalibValues& v) {
  return {
      {"Cfg_GenPreOffsetTmplMinSpaceMB", &v.Cfg_GenPreOffsetTmplMinSpaceMB, 100, 0, 1000000},
      {"Cfg_Base", &v.Cfg_Base, 100},
      {"Cfg_PreOffsetTotalFrames", &v.Cfg_PreOffsetTotalFrames, 4, 1, 1024},
  };
}

// Cfg_CalcGainValueByMedian has no row because it is a second key for the field of
// Cfg_CalcGainValueMethod. A nonzero Cfg_FixedGainReferenceVal also forces that method to 0, which
// goes unnoticed here only because 0 is its default as well.
KeyRows GainKeys(CalibValues& v) {
  return {
      {"Cfg_GenGainTmplMinSpaceMB", &v.Cfg_GenGainTmplMinSpaceMB, 100, 0, 1000000},
      {"Cfg_CalcGainValueMethod", &v.Cfg_CalcGainValueMethod, 0},
      {"Cfg_MedianGainDummyInGrid", &v.Cfg_MedianGainDummyInGrid, 0},
      {"Cfg_MedianGainGridWidth", &v.Cfg_MedianGainGridWidth, 64},
      {"Cfg_MedianGainGridHeight", &v.Cfg_MedianGainGridHeight, 64},
      {"Cfg_MedianGainMaxThreads", &v.Cfg_MedianGainMaxThreads, 4},
      {"Cfg_FixedGainReferenceVal", &v.Cfg_FixedGainReferenceVal, 0, 0, 65535},
      {"Cfg_MaxGainPoints", &v.Cfg_MaxGainPoints, 1, 1},
      {"Cfg_MaxGainFramesInPoint", &v.Cfg_MaxGainFramesInPoint, 5, 2},
      {"Cfg_MethodOfMultiGain", &v.Cfg_MethodOfMultiGain, 0},
      {"Cfg_LastDefectInGainGroups", &v.Cfg_LastDefectInGainGroups, -1},
      {"Cfg_GainKeyAreaBeginX", &v.gainKeyArea.left, 0},
      {"Cfg_GainKeyAreaBeginY", &v.gainKeyArea.top, 0},
      {"Cfg_GainKeyAreaEndX", &v.gainKeyArea.right, 0},
      {"Cfg_GainKeyAreaEndY", &v.gainKeyArea.bottom, 0},
  };
}

// These defaults hold for SetDefaults({}); product 58, for example, has an interval of 300 instead
// of 600. Cfg_GhostMethod is tried with 7, 2 and two large numbers, but not with 1, which would
// preset the main coefficients and so change more than one field.
KeyRows GhostKeys(CalibValues& v) {
  return {
      {"Cfg_EnableGhost", &v.Cfg_EnableGhost, 0},
      {"Cfg_GhostMethod", &v.Cfg_GhostMethod, 0},
      {"Cfg_GhostSmoothRaidus", &v.Cfg_GhostSmoothRaidus, 0, 0, 12},
      {"Cfg_GhostIntervalTime", &v.Cfg_GhostIntervalTime, 600},
      {"Cfg_GhostDelayFrames", &v.Cfg_GhostDelayFrames, 3, 1, 1024},
      {"Cfg_GhostA", &v.ghostCoefficients.main.A, 0.7239},
      {"Cfg_GhostB", &v.ghostCoefficients.main.B, 0.0001061},
      {"Cfg_GhostC", &v.ghostCoefficients.main.C, -0.4875},
      {"Cfg_GhostD", &v.ghostCoefficients.main.D, -0.08906},
      {"Cfg_GhostK", &v.ghostCoefficients.main.K, 1.0},
      {"Cfg_PostGhostA", &v.ghostCoefficients.post.A, 0.4091},
      {"Cfg_PostGhostB", &v.ghostCoefficients.post.B, -0.05798},
      {"Cfg_PostGhostC", &v.ghostCoefficients.post.C, 0.05416},
      {"Cfg_PostGhostD", &v.ghostCoefficients.post.D, -0.001123},
      {"Cfg_PostGhostK", &v.ghostCoefficients.post.K, 1.1},
      {"Cfg_PostGhostA_7_1", &v.ghostCoefficients.post7_1.A, 0.2945},
      {"Cfg_PostGhostB_7_1", &v.ghostCoefficients.post7_1.B, -0.0891},
      {"Cfg_PostGhostC_7_1", &v.ghostCoefficients.post7_1.C, 0.1519},
      {"Cfg_PostGhostD_7_1", &v.ghostCoefficients.post7_1.D, -0.02417},
      {"Cfg_PostGhostK_7_1", &v.ghostCoefficients.post7_1.K, 1.0},
      {"Cfg_PostGhostA_7_2", &v.ghostCoefficients.post7_2.A, 0.1666},
      {"Cfg_PostGhostB_7_2", &v.ghostCoefficients.post7_2.B, -0.01658},
      {"Cfg_PostGhostC_7_2", &v.ghostCoefficients.post7_2.C, 0.4895},
      {"Cfg_PostGhostD_7_2", &v.ghostCoefficients.post7_2.D, -0.1028},
      {"Cfg_PostGhostK_7_2", &v.ghostCoefficients.post7_2.K, 1.0},
  };
}

// Cfg_EnableUpdateIni and the switches for child sections are read from this section too but have
// no row, since they steer the loading itself. Cfg_EnableFullField can be tested alone because no
// text here contains the keys for the margins it would cancel.
KeyRows ElseKeys(CalibValues& v) {
  return {
      {"Cfg_EnableSaveStepImg", &v.Cfg_EnableSaveStepImg, 0},
      {"Cfg_EnableSaveGhostTestData", &v.Cfg_EnableSaveGhostTestData, 0},
      {"Cfg_EnableFullField", &v.Cfg_EnableFullField, 0},
      {"Cfg_MinIdleTimeBeforeGenTempl", &v.Cfg_MinIdleTimeBeforeGenTempl, 0, 0, 1000000},
      {"Cfg_EnableDoOffsetWithGain", &v.Cfg_EnableDoOffsetWithGain, 1},
      {"Cfg_EnableCalcAvgValueOfImage", &v.Cfg_EnableCalcAvgValueOfImage, 0},
      {"Cfg_EnableHighestThreadPriority", &v.Cfg_EnableHighestThreadPriority, 0},
      {"Cfg_ConciseCaliTotalFrames", &v.Cfg_ConciseCaliTotalFrames, 10},
      {"Cfg_EnableMicrophonyRemoval", &v.Cfg_EnableMicrophonyRemoval, 0},
      {"Cfg_LagThresholdPre", &v.Cfg_LagThresholdPre, 0.75},
      {"Cfg_LagThresholdPost", &v.Cfg_LagThresholdPost, 0.2},
      {"Cfg_MaxRoiThreshold", &v.Cfg_MaxRoiThreshold, 16383, 1},
      {"Cfg_FsyncLag", &v.Cfg_FsyncLag, 0.0003},
      {"Cfg_EnableOriginalDarkImage", &v.Cfg_EnableOriginalDarkImage, 0},
      {"Cfg_FsyncLossOffsetCorrectRemedy", &v.Cfg_FsyncLossOffsetCorrectRemedy, 0},
      {"Cfg_EnableDynLag", &v.Cfg_EnableDynLag, 0},
      {"Cfg_DynLagKeyFrameCnt", &v.Cfg_DynLagKeyFrameCnt, 10, 1, 1024},
      {"Cfg_DynLagFramerateMinRatio", &v.Cfg_DynLagFramerateMinRatio, 0.25},
      {"Cfg_DynLagFramerateMaxRatio", &v.Cfg_DynLagFramerateMaxRatio, 4},
      {"Cfg_EnableFillDummy", &v.Cfg_EnableFillDummy, 0},
      {"Cfg_DefKeyAreaBeginX", &v.defKeyArea.left, -50},
      {"Cfg_DefKeyAreaBeginY", &v.defKeyArea.top, -50},
      {"Cfg_DefKeyAreaEndX", &v.defKeyArea.right, 49},
      {"Cfg_DefKeyAreaEndY", &v.defKeyArea.bottom, 49},
      {"Cfg_JudgeExposureGridCnt", &v.Cfg_JudgeExposureGridCnt, 16, 1, 1024},
      {"Cfg_JudgeExposureThreshold", &v.Cfg_JudgeExposureThreshold, 3000, 1, 65535},
      {"Cfg_ChamferingLength", &v.Cfg_ChamferingLength, 0},
      {"Cfg_EnableFillChamfering", &v.Cfg_EnableFillChamfering, 0},
      {"Cfg_EnableTimeStatisticOfPrepareCorrection", &v.Cfg_EnableTimeStatisticOfPrepareCorrection,
       1},
      {"Cfg_EnableTimeStatisticOfPushImage", &v.Cfg_EnableTimeStatisticOfPushImage, 1},
      {"Cfg_EnableTimeStatisticOfCorrctionFinished", &v.Cfg_EnableTimeStatisticOfCorrctionFinished,
       1},
      {"Cfg_EnableTimeStatisticOfDoingOffset", &v.Cfg_EnableTimeStatisticOfDoingOffset, 0},
      {"Cfg_EnableTimeStatisticOfDoingGain", &v.Cfg_EnableTimeStatisticOfDoingGain, 0},
      {"Cfg_EnableTimeStatisticOfDoingDefect", &v.Cfg_EnableTimeStatisticOfDoingDefect, 0},
  };
}

// Cfg_ClippingValue has no row because it fills both the pre and the post value, while a row
// stands for one field.
KeyRows ClippingKeys(CalibValues& v) {
  return {
      {"Cfg_EnableClipping", &v.Cfg_EnableClipping, 1},
      {"Cfg_ClippingMethod", &v.Cfg_ClippingMethod, 0},
      {"Cfg_ClippingPreValue", &v.Cfg_ClippingPreValue, 13000, 0, 65535},
      {"Cfg_ClippingPostValue", &v.Cfg_ClippingPostValue, 13000, 0, 65535},
  };
}

// Key names are compared letter by letter, apart from case, so the spelling used here is the one
// an ini file must have.
KeyRows LaneKeys(CalibValues& v) {
  return {
      {"Cfg_AutoParellelLanesOfOffset", &v.lanesOfOffset.automatic, 0},
      {"Cfg_ParellelLanesOfOffset", &v.lanesOfOffset.count, 0},
      {"Cfg_AutoParellelLanesOfGain", &v.lanesOfGain.automatic, 0},
      {"Cfg_ParellelLanesOfGain", &v.lanesOfGain.count, 0},
      {"Cfg_AutoParellelLanesOfOffsetAndGain", &v.lanesOfOffsetAndGain.automatic, 0},
      {"Cfg_ParellelLanesOfOffsetAndGain", &v.lanesOfOffsetAndGain.count, 0},
      {"Cfg_AutoParellelLanesOfGhost", &v.lanesOfGhost.automatic, 0},
      {"Cfg_ParellelLanesOfGhost", &v.lanesOfGhost.count, 0},
      {"Cfg_AutoParellelLanesOfClipping", &v.lanesOfClipping.automatic, 0},
      {"Cfg_ParellelLanesOfClipping", &v.lanesOfClipping.count, 0},
  };
}

// Cfg_EnableOdml has no row; Loaded sets it in front of the tested text, because the other keys
// are not read while the filter is off. Numbers at the end of a key count from 1, so Cfg_OdmlPT_3
// fills PT[2]. Each array is represented by one element, at varying places.
KeyRows OdMlKeys(CalibValues& v) {
  // This must stay a reference. The rows keep addresses of its members, and those of a local copy
  // would dangle after the return.
  OdMlParams& odMl = v.odMlParams;
  return {
      {"Cfg_OdmlEnableWhenDark", &v.Cfg_OdmlEnableWhenDark, 0},
      {"Cfg_OdmlEnableWhenGenOffset", &v.Cfg_OdmlEnableWhenGenOffset, 0},
      {"Cfg_OdmlEnableWhenGenGain", &v.Cfg_OdmlEnableWhenGenGain, 0},
      {"Cfg_OdmlEnableWhenGenDefect", &v.Cfg_OdmlEnableWhenGenDefect, 0},
      {"Cfg_OdmlEnableP", &odMl.EnableP, 1},
      {"Cfg_OdmlEnableW", &odMl.EnableW, 1},
      {"Cfg_OdmlIsFirstP", &odMl.IsFirstP, 1},
      {"Cfg_OdmlIsDual", &odMl.IsDual, 1},
      {"Cfg_OdmlEnableControlTrailing", &odMl.EnableControlTrailing, 0},
      {"Cfg_OdmlEnableAutoProcessors", &odMl.EnableAutoProcessors, 0},
      {"Cfg_OdmlProcessorNum", &odMl.ProcessorNum, 0},
      {"Cfg_OdmlWK", &odMl.WK, 0},
      {"Cfg_OdmlWL", &odMl.WL, 0},
      {"Cfg_OdmlWPK", &odMl.WPK, 0},
      {"Cfg_OdmlWPT", &odMl.WPT, 0},
      {"Cfg_OdmlProX", &odMl.ProX, 0},
      {"Cfg_OdmlProY", &odMl.ProY, 0},
      {"Cfg_OdmlPP", &odMl.PP, 0},
      {"Cfg_OdmlPPA", &odMl.PPA, 0},
      {"Cfg_OdmlPPB", &odMl.PPB, 0},
      {"Cfg_OdmlPS", &odMl.PS, 0},
      {"Cfg_OdmlWA", &odMl.WA, 0},
      {"Cfg_OdmlWB", &odMl.WB, 0},
      {"Cfg_OdmlWC", &odMl.WC, 0},
      {"Cfg_OdmlWD", &odMl.WD, 0},
      {"Cfg_OdmlWP", &odMl.WP, 0},
      {"Cfg_OdmlWPA", &odMl.WPA, 0},
      {"Cfg_OdmlWPB", &odMl.WPB, 0},
      {"Cfg_OdmlWPC", &odMl.WPC, 0},
      {"Cfg_OdmlWPC2", &odMl.WPC2, 0},
      {"Cfg_OdmlWPD", &odMl.WPD, 0},
      {"Cfg_OdmlWPD2", &odMl.WPD2, 0},
      {"Cfg_OdmlWPF", &odMl.WPF, 0},
      {"Cfg_OdmlWPG", &odMl.WPG, 0},
      {"Cfg_OdmlPro_1", &odMl.Pro[0], 0},
      {"Cfg_OdmlPK_2", &odMl.PK[1], 0},
      {"Cfg_OdmlPT_3", &odMl.PT[2], 0},
      {"Cfg_OdmlPA_4", &odMl.PA[3], 0},
      {"Cfg_OdmlPB_1", &odMl.PB[0], 0},
      {"Cfg_OdmlPF_2", &odMl.PF[1], 0},
      {"Cfg_OdmlPG_4", &odMl.PG[3], 0},
  };
}

// The defect keys follow the child switch and ignore a child name passed to Load, so Loaded has to
// select the child section by the switch for these rows to see it.
KeyRows DefectKeys(CalibValues& v) {
  DefectGenConfig& defect = v.defectGenConfig;
  return {
      {"Cfg_GenDefectTmplMinSpaceMB", &defect.Cfg_GenDefectTmplMinSpaceMB, 2000, 0, 1000000},
      {"Cfg_DoseCount", &defect.Cfg_DoseCount, 4, 1},
      {"Cfg_FramesOfHighestDose", &defect.Cfg_FramesOfHighestDose, 16, 2},
      {"Cfg_EnableDoubleBadLineDefect", &defect.Cfg_EnableDoubleBadLineDefect, 1},
      {"Cfg_EnableMarkDefectReferences", &defect.Cfg_EnableMarkDefectReferences, 1},
      {"Cfg_EnableOuputStepDefectPoints", &defect.Cfg_EnableOuputStepDefectPoints, 0},
      {"Cfg_EnableGenGainByDefect", &defect.Cfg_EnableGenGainByDefect, 0},
      {"Cfg_MaxCountOfTooHigh", &defect.Cfg_MaxCountOfTooHigh, 9999},
      {"Cfg_MaxBadPointsInLinePercent", &defect.Cfg_MaxBadPointsInLinePercent, 5, 1, 100},
      {"Cfg_EnableDefectDetailCoordinates", &defect.Cfg_EnableDefectDetailCoordinates, 0},
      {"Cfg_EnableFullGainAreaDuringFindingDefect",
       &defect.Cfg_EnableFullGainAreaDuringFindingDefect, 0},
      {"Cfg_DefectMethod", &defect.Cfg_DefectMethod, 0},
      {"Cfg_ClusterDftWndRadius", &defect.Cfg_ClusterDftWndRadius, -1},
      {"Cfg_ClusterDftRangeRadius", &defect.Cfg_ClusterDftRangeRadius, -1},
      {"Cfg_ClusterDftMinSize", &defect.Cfg_ClusterDftMinSize, -1},
      {"Cfg_ClusterDftMaxSize", &defect.Cfg_ClusterDftMaxSize, -1},
      {"Cfg_EnableSaveMergedAnyway", &defect.Cfg_EnableSaveMergedAnyway, 0},
      {"Cfg_EnableSaveMergedCurrently", &defect.Cfg_EnableSaveMergedCurrently, 0},
  };
}

// These keys come from "gr.ini", unlike those of the other tables. Where a field is a signed byte,
// an upper limit of 255 does not survive the cast in Store: Cfg_GrBranch=2000001 is limited to 255
// and then stored as -1. The expected value takes the same path, so the comparison holds.
KeyRows GrKeys(CalibValues& v) {
  GridModuleParams& grid = v.grConfig.gridParams;
  return {
      {"Cfg_GrEnableSpecialBadLines", &v.grConfig.EnableSpecialBadLines, 1},
      {"Cfg_GrSpecialBadLinesMethod", &v.grConfig.SpecialBadLinesMethod, 0},
      {"Cfg_GrClippingValue", &v.grConfig.ClippingValue, 0},
      {"Cfg_GrIndependent", &grid.Independent, 0},
      {"Cfg_GrBranch", &grid.Branch, 0, -1, 255},
      {"Cfg_GrMaxPeaks", &grid.MaxPeaks, -1, -1, 8},
      {"Cfg_GrDeputyPeaks", &grid.DeputyPeaks, -1, -1, 32},
      {"Cfg_GrBorderMethod", &grid.BorderMethod, -1, -1, 255},
      {"Cfg_GrRingingMethod", &grid.RingingMethod, 0, -1, 255},
      {"Cfg_GrNoiseMethod", &grid.NoiseMethod, -1, -1, 255},
      {"Cfg_GrLineRange", &grid.LineRange, -1, -1, 102400},
      {"Cfg_GrScratchLine", &grid.ScratchLine, -1, -1, 100000},
      {"Cfg_GrMarginZone", &grid.MarginZone, -1, -1, 100000},
      {"Cfg_GrBlankUnitSize", &grid.BlankUnitSize, -1, -1, 10000},
      {"Cfg_GrBlankUnitCnt", &grid.BlankUnitCnt, -1, -1, 1000},
      {"Cfg_GrLeftSlope", &grid.LeftSlope, -1, -1, 10000},
      {"Cfg_GrRightSlope", &grid.RightSlope, -1, -1, 10000},
      {"Cfg_GrBufferSize", &grid.BufferSize, -1, -1, 1000},
      {"Cfg_GrNoiseDepth", &grid.NoiseDepth, 255, -1, 1000},
      {"Cfg_GrMagicNum", &grid.MagicNum, -1, -1, 1000},
      {"Cfg_GrDropRange", &grid.DropRange, -1},
      {"Cfg_GrMinRatio", &grid.MinRatio, -1},
      {"Cfg_GrNoiseRatio", &grid.NoiseRatio, -1},
      {"Cfg_GrSlopeRatio", &grid.SlopeRatio, -1},
      {"Cfg_GrSlopeLow", &grid.SlopeLow, -1},
      {"Cfg_GrSlopeHigh", &grid.SlopeHigh, -1},
  };
}

// One table of keys with its section. The name is used as the section header in the ini text, and
// Loaded treats "std" and "od-ml" specially by it, so it is more than a label.
struct SectionRow {
  const char* name;
  // A function rather than a finished list, because each test needs rows that point into an object
  // of its own.
  KeyRows (*keys)(CalibValues&);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SectionRow. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const SectionRow& section, std::ostream* out) { *out << section.name; }

// Runs the same checks for every section. Loaded turns a text into values by way of real files,
// Line makes such a text for one key, and Store writes the expected value straight into the field,
// so that the two ways can be compared.
class ConfigKeys : public testing::TestWithParam<SectionRow> {
 protected:
  /// The values after loading `text`, with "b_subproduct6" as the child section if `withChild`.
  CalibValues Loaded(const std::string& text, bool withChild = false) {
    const std::string section = GetParam().name;
    // The nonzero Cfg_OdmlPro_1 keeps the clipping values from being put into the list in its
    // place. A text that sets the key again still wins, since the last value of a repeated key
    // counts.
    const std::string odMl = "[od-ml]\nCfg_EnableOdml=1\nCfg_OdmlPro_1=9\n";
    folder_.Write(L"calib.ini",
                  (section == "od-ml" ? odMl : "[none]\n") + (section == "std" ? "" : text));
    // Written even when empty, because the folder is shared by all loads of a test and would
    // otherwise keep the text of an earlier one.
    folder_.Write(L"gr.ini", section == "std" ? text : "");
    // A new object for each call has no cached texts, so the files just written are the ones read.
    CalibConfig config;
    config.SetDefaults({});
    config.childSubProduct6 = withChild;
    // ASSERT_TRUE cannot be used here, as it returns without a value.
    EXPECT_TRUE(config.Load(folder_.Path(L"calib.ini"), folder_.Path(L"gr.ini")));
    return config;
  }

  static std::string Line(const std::string& section, const KeyRow& key, int value) {
    // The closing newline lets two results be joined into one text, as the check of the child
    // section does.
    return "[" + section + "]\n" + key.name + "=" + std::to_string(value) + "\n";
  }

  template <class Number>
  static void Store(const KeyRow& key, Number value) {
    // The row is const, but its pointer is not a pointer to const, so the field can be written.
    // The cast narrows as the field requires: any nonzero number becomes true for a bool, and
    // 2000001 becomes 33921 in an unsigned 16-bit field.
    std::visit([&]<class T>(T* field) { *field = static_cast<T>(value); }, key.field);
  }

 private:
  TempFolder folder_;
};

// Stores the listed default over the value that SetDefaults gave. If the object stays equal to its
// copy, the field already had that value. This needs no way to read a field whose type varies from
// row to row.
TEST_P(ConfigKeys, HaveTheirDefaults) {
  CalibConfig config;
  config.SetDefaults({});
  for (const KeyRow& key : GetParam().keys(config)) {
    const CalibValues before = config;
    Store(key, key.defaultValue);
    EXPECT_TRUE(before == config) << key.name;
  }
}

TEST_P(ConfigKeys, FillTheirFieldAndNoOtherWithinTheirLimits) {
  const std::string section = GetParam().name;
  // The values of a load without the tested key, which differ from plain defaults where Loaded
  // adds keys of its own.
  const CalibValues untouched = Loaded("");
  CalibValues expected;
  // The rows point into `expected`. The assignment below replaces its contents but not its
  // address, so they remain valid in every round.
  for (const KeyRow& key : GetParam().keys(expected)) {
    expected = untouched;
    // The value must differ from the default and be within the limits. 7 does both in all tables:
    // the smallest upper limit is 8, and no default is 7. Only a switch that is on by default
    // needs 0, since 7 would read as true again.
    const int other = key.defaultValue == 1 && std::holds_alternative<bool*>(key.field) ? 0 : 7;
    // Without its switch, a child section that is present in the file must have no effect.
    EXPECT_TRUE(Loaded(Line("b_subproduct6", key, other)) == untouched) << key.name;
    Store(key, other);
    // Guards the checks that follow: if the comparison overlooked this field, they would pass
    // whatever was loaded.
    EXPECT_FALSE(expected == untouched) << key.name;
    EXPECT_TRUE(Loaded(Line(section, key, other)) == expected) << key.name;
    // Both sections set the key, 2 in the main one and `other` in the child, and the child must
    // win.
    EXPECT_TRUE(Loaded(Line(section, key, 2) + Line("b_subproduct6", key, other), true) == expected)
        << key.name;

    // Both numbers lie outside every limit in the tables, the widest being 1000000, and a float
    // still holds them exactly. For a row without limits they check instead that loading narrows
    // to the field as the cast in Store does.
    for (const int extreme : {-2'000'001, 2'000'001}) {
      Store(key, std::clamp(extreme, key.low, key.high));
      EXPECT_TRUE(Loaded(Line(section, key, extreme)) == expected) << key.name << "=" << extreme;
    }
  }
}

// Both tests run once per entry, 18 in all. A new table has to be added here, or none of its keys
// is tested.
INSTANTIATE_TEST_SUITE_P(
    Sections, ConfigKeys,
    testing::Values(SectionRow{"offset", OffsetKeys}, SectionRow{"gain", GainKeys},
                    SectionRow{"ghost", GhostKeys}, SectionRow{"else", ElseKeys},
                    SectionRow{"clipping", ClippingKeys}, SectionRow{"parellel", LaneKeys},
                    SectionRow{"od-ml", OdMlKeys}, SectionRow{"defect", DefectKeys},
                    SectionRow{"std", GrKeys}));

}  // namespace
}  // namespace fpdcalib::test
