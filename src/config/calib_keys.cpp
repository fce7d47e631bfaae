/*
 * Turns the keys of "calib.ini" and "gr.ini" into fields of the configuration structs. Each
 * ReadKeys overload handles one pass over a file: it asks the pass for its sections and hands the
 * sections to readers that write straight into the fields, so a value already there is the
 * fallback for a missing key. Because a child section can cause a second pass over the same
 * object, what an earlier pass stored is the starting point of the next one. For "calib.ini" the
 * limits are separate, in ApplyLimits, and belong after the last pass; for "gr.ini" they are
 * applied key by key during the read. Some readers depend on values that others have stored, so
 * the order of the calls matters.
 */
#include "config/calib_keys.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/format.h"

namespace fpdcalib {
namespace {

// Upper limit shared by the three "...MinSpaceMB" keys, so that the pre-offset, gain and defect
// templates accept the same range.
constexpr int32_t kMaxSpaceMB = 1'000'000;
constexpr int32_t kMaxIdleSeconds = 1'000'000;

/// The ghost model for which Cfg_GhostMethod presets the main coefficients.
constexpr int32_t kPresetGhostMethod = 1;
// The order is that of the struct: A, B, C, D, K. The values are positional, so reordering the
// fields of GhostCoefficients would silently reassign them.
constexpr GhostCoefficients kPresetGhostCoefficients{-10.29, -1.577, 0.7269, 0, 1.03};

// Clamps in place, both ends included. Without `high` only the lower end has an effect: Limit(x,
// 1) turns 0 or -5 into 1 and leaves 70000 alone. `low` must not exceed `high`, as std::clamp is
// undefined otherwise.
void Limit(int32_t& value, int32_t low, int32_t high = INT32_MAX) {
  value = std::clamp(value, low, high);
}

// The fields are passed by address and change only for keys that the section holds. Out-of-range
// numbers are stored as they are until ApplyLimits runs.
void ReadOffsetKeys(const CSectionReader& section, CalibValues& config) {
  section.Read({
      {"Cfg_GenPreOffsetTmplMinSpaceMB", &config.Cfg_GenPreOffsetTmplMinSpaceMB},
      {"Cfg_Base", &config.Cfg_Base},
      {"Cfg_PreOffsetTotalFrames", &config.Cfg_PreOffsetTotalFrames},
  });
}

// Two keys share the field Cfg_CalcGainValueMethod, so their order in the table is significant:
// with "Cfg_CalcGainValueByMedian" at 1 and "Cfg_CalcGainValueMethod" at 2 the result is 2, and
// with the first alone it is 1. Keep the "ByMedian" entry in front.
void ReadGainKeys(const CSectionReader& section, CalibValues& config) {
  section.Read({
      {"Cfg_GenGainTmplMinSpaceMB", &config.Cfg_GenGainTmplMinSpaceMB},
      {"Cfg_CalcGainValueByMedian", &config.Cfg_CalcGainValueMethod},  // The next key wins.
      {"Cfg_CalcGainValueMethod", &config.Cfg_CalcGainValueMethod},
      {"Cfg_MedianGainDummyInGrid", &config.Cfg_MedianGainDummyInGrid},
      {"Cfg_MedianGainGridWidth", &config.Cfg_MedianGainGridWidth},
      {"Cfg_MedianGainGridHeight", &config.Cfg_MedianGainGridHeight},
      {"Cfg_MedianGainMaxThreads", &config.Cfg_MedianGainMaxThreads},
      {"Cfg_FixedGainReferenceVal", &config.Cfg_FixedGainReferenceVal},
      {"Cfg_MaxGainPoints", &config.Cfg_MaxGainPoints},
      {"Cfg_MaxGainFramesInPoint", &config.Cfg_MaxGainFramesInPoint},
      {"Cfg_MethodOfMultiGain", &config.Cfg_MethodOfMultiGain},
      {"Cfg_LastDefectInGainGroups", &config.Cfg_LastDefectInGainGroups},
      {"Cfg_GainKeyAreaBeginX", &config.gainKeyArea.left},
      {"Cfg_GainKeyAreaBeginY", &config.gainKeyArea.top},
      {"Cfg_GainKeyAreaEndX", &config.gainKeyArea.right},
      {"Cfg_GainKeyAreaEndY", &config.gainKeyArea.bottom},
  });
  // A fixed reference value overrules both method keys, so this has to follow the table. The test
  // looks at the field, not at the key: a reference of 5000 from the first pass still forces
  // method 0 when the second pass sets only a method.
  if (config.Cfg_FixedGainReferenceVal > 0) config.Cfg_CalcGainValueMethod = 0;
}

// Cfg_GhostMethod has to be read before the coefficients, because it decides which values the main
// set starts from.
void ReadGhostKeys(const CSectionReader& section, CalibValues& config) {
  section.Read({
      {"Cfg_EnableGhost", &config.Cfg_EnableGhost},
      {"Cfg_GhostMethod", &config.Cfg_GhostMethod},
      {"Cfg_GhostSmoothRaidus", &config.Cfg_GhostSmoothRaidus},
      {"Cfg_GhostIntervalTime", &config.Cfg_GhostIntervalTime},
      {"Cfg_GhostDelayFrames", &config.Cfg_GhostDelayFrames},
  });
  // Builds the five key names of a set by putting the letter in place of "%s":
  // "Cfg_PostGhost%s_7_1" with "A" gives "Cfg_PostGhostA_7_1". Each coefficient is optional on its
  // own.
  const auto readSet = [&](std::string_view keyFormat, GhostCoefficients& set) {
    section.Read({
        {FormatString(keyFormat, "A"), &set.A},
        {FormatString(keyFormat, "B"), &set.B},
        {FormatString(keyFormat, "C"), &set.C},
        {FormatString(keyFormat, "D"), &set.D},
        {FormatString(keyFormat, "K"), &set.K},
    });
  };
  auto& sets = config.ghostCoefficients;
  // The preset goes in before the keys are read, so that a single "Cfg_GhostA" in the file
  // replaces A and leaves B, C, D and K at the preset. After the reads it would wipe out the
  // file's values. The test is repeated in each pass: while the method is 1, a second pass puts
  // the preset back first, replacing what the earlier pass left in the main set. The three post
  // sets have no preset.
  if (config.Cfg_GhostMethod == kPresetGhostMethod) sets.main = kPresetGhostCoefficients;
  readSet("Cfg_Ghost%s", sets.main);
  readSet("Cfg_PostGhost%s", sets.post);
  readSet("Cfg_PostGhost%s_7_1", sets.post7_1);
  readSet("Cfg_PostGhost%s_7_2", sets.post7_2);
}

// Besides independent settings this fills Cfg_EnableFullField, which ReadKeys tests afterwards in
// the same pass to decide whether the margins are read.
void ReadElseKeys(const CSectionReader& section, CalibValues& config) {
  section.Read({
      {"Cfg_EnableSaveStepImg", &config.Cfg_EnableSaveStepImg},
      {"Cfg_EnableSaveGhostTestData", &config.Cfg_EnableSaveGhostTestData},
      {"Cfg_EnableFullField", &config.Cfg_EnableFullField},
      {"Cfg_MinIdleTimeBeforeGenTempl", &config.Cfg_MinIdleTimeBeforeGenTempl},
      {"Cfg_EnableDoOffsetWithGain", &config.Cfg_EnableDoOffsetWithGain},
      {"Cfg_EnableCalcAvgValueOfImage", &config.Cfg_EnableCalcAvgValueOfImage},
      {"Cfg_EnableHighestThreadPriority", &config.Cfg_EnableHighestThreadPriority},
      {"Cfg_ConciseCaliTotalFrames", &config.Cfg_ConciseCaliTotalFrames},
      {"Cfg_EnableMicrophonyRemoval", &config.Cfg_EnableMicrophonyRemoval},
      {"Cfg_LagThresholdPre", &config.Cfg_LagThresholdPre},
      {"Cfg_LagThresholdPost", &config.Cfg_LagThresholdPost},
      {"Cfg_MaxRoiThreshold", &config.Cfg_MaxRoiThreshold},
      {"Cfg_FsyncLag", &config.Cfg_FsyncLag},
      {"Cfg_EnableOriginalDarkImage", &config.Cfg_EnableOriginalDarkImage},
      {"Cfg_FsyncLossOffsetCorrectRemedy", &config.Cfg_FsyncLossOffsetCorrectRemedy},
      {"Cfg_EnableDynLag", &config.Cfg_EnableDynLag},
      {"Cfg_DynLagKeyFrameCnt", &config.Cfg_DynLagKeyFrameCnt},
      {"Cfg_DynLagFramerateMinRatio", &config.Cfg_DynLagFramerateMinRatio},
      {"Cfg_DynLagFramerateMaxRatio", &config.Cfg_DynLagFramerateMaxRatio},
      {"Cfg_EnableFillDummy", &config.Cfg_EnableFillDummy},
      {"Cfg_DefKeyAreaBeginX", &config.defKeyArea.left},
      {"Cfg_DefKeyAreaBeginY", &config.defKeyArea.top},
      {"Cfg_DefKeyAreaEndX", &config.defKeyArea.right},
      {"Cfg_DefKeyAreaEndY", &config.defKeyArea.bottom},
      {"Cfg_JudgeExposureGridCnt", &config.Cfg_JudgeExposureGridCnt},
      {"Cfg_JudgeExposureThreshold", &config.Cfg_JudgeExposureThreshold},
      {"Cfg_ChamferingLength", &config.Cfg_ChamferingLength},
      {"Cfg_EnableFillChamfering", &config.Cfg_EnableFillChamfering},
      {"Cfg_EnableTimeStatisticOfPrepareCorrection",
       &config.Cfg_EnableTimeStatisticOfPrepareCorrection},
      {"Cfg_EnableTimeStatisticOfPushImage", &config.Cfg_EnableTimeStatisticOfPushImage},
      {"Cfg_EnableTimeStatisticOfCorrctionFinished",
       &config.Cfg_EnableTimeStatisticOfCorrctionFinished},
      {"Cfg_EnableTimeStatisticOfDoingOffset", &config.Cfg_EnableTimeStatisticOfDoingOffset},
      {"Cfg_EnableTimeStatisticOfDoingGain", &config.Cfg_EnableTimeStatisticOfDoingGain},
      {"Cfg_EnableTimeStatisticOfDoingDefect", &config.Cfg_EnableTimeStatisticOfDoingDefect},
  });
}

// Understands two ways of giving the clipping values: one key for both, or a separate key for
// each.
void ReadClippingKeys(const CSectionReader& section, CalibValues& config) {
  section.Read({
      {"Cfg_EnableClipping", &config.Cfg_EnableClipping},
      {"Cfg_ClippingMethod", &config.Cfg_ClippingMethod},
  });
  // The common key takes precedence over the separate ones within a pass. With "Cfg_ClippingValue"
  // at 15000 and "Cfg_ClippingPreValue" at 12000 in the same section, both fields become 15000,
  // because the return skips the other two keys. A later pass without the common key can still set
  // them apart.
  if (section.Read("Cfg_ClippingValue", &config.Cfg_ClippingPreValue)) {
    config.Cfg_ClippingPostValue = config.Cfg_ClippingPreValue;
    return;
  }
  section.Read({
      {"Cfg_ClippingPreValue", &config.Cfg_ClippingPreValue},
      {"Cfg_ClippingPostValue", &config.Cfg_ClippingPostValue},
  });
}

// Composes both key names from the family: "Gain" leads to "Cfg_AutoParellelLanesOfGain" and
// "Cfg_ParellelLanesOfGain". The spelling "Parellel" is part of the file format; changing it here
// would stop existing keys from being found.
void ReadLaneKeys(const CSectionReader& section, CalibValues& config) {
  const auto read = [&](std::string_view family, LaneSetting& lanes) {
    // The two reads are independent, so a file may give the switch without the count, or the count
    // without the switch.
    section.Read(FormatString("Cfg_AutoParellelLanesOf%s", family), &lanes.automatic);
    section.Read(FormatString("Cfg_ParellelLanesOf%s", family), &lanes.count);
  };
  read("Offset", config.lanesOfOffset);
  read("Gain", config.lanesOfGain);
  read("OffsetAndGain", config.lanesOfOffsetAndGain);
  read("Ghost", config.lanesOfGhost);
  read("Clipping", config.lanesOfClipping);
}

/// All eight keys, or none of them.
void ReadNonFullFieldKeys(const CSectionReader& section, CalibValues& config) {
  // The && chain stops at the first missing key and returns false, by which time the margins may
  // be partly filled. That is why it is given local objects and not the configuration.
  const auto read = [&](std::string_view keyFormat, Margins& margins) {
    return section.Read(FormatString(keyFormat, "Top"), &margins.top) &&
           section.Read(FormatString(keyFormat, "Bottom"), &margins.bottom) &&
           section.Read(FormatString(keyFormat, "Left"), &margins.left) &&
           section.Read(FormatString(keyFormat, "Right"), &margins.right);
  };
  // These hold the values until all the keys have been found. If only "Cfg_NFFInfoDummyRight" is
  // missing, seven reads succeed and both rectangles in `config` still keep their former values,
  // so margins from the file never mix with those of the detector.
  Margins dummy;
  Margins infoDummy;
  if (read("Cfg_NFFDummy%s", dummy) && read("Cfg_NFFInfoDummy%s", infoDummy)) {
    config.dummyRect = dummy;
    config.infoDummyRect = infoDummy;
  }
}

// Fills the filter's scalar parameters first, then its numbered ones. ReadOdMlKeys calls it only
// while the filter is enabled.
void ReadOdMlParams(const CSectionReader& section, OdMlParams& params) {
  section.Read({
      {"Cfg_OdmlEnableP", &params.EnableP},
      {"Cfg_OdmlEnableW", &params.EnableW},
      {"Cfg_OdmlIsFirstP", &params.IsFirstP},
      {"Cfg_OdmlIsDual", &params.IsDual},
      {"Cfg_OdmlEnableControlTrailing", &params.EnableControlTrailing},
      {"Cfg_OdmlEnableAutoProcessors", &params.EnableAutoProcessors},
      {"Cfg_OdmlProcessorNum", &params.ProcessorNum},
      {"Cfg_OdmlWK", &params.WK},
      {"Cfg_OdmlWL", &params.WL},
      {"Cfg_OdmlWPK", &params.WPK},
      {"Cfg_OdmlWPT", &params.WPT},
      {"Cfg_OdmlProX", &params.ProX},
      {"Cfg_OdmlProY", &params.ProY},
      {"Cfg_OdmlPP", &params.PP},
      {"Cfg_OdmlPPA", &params.PPA},
      {"Cfg_OdmlPPB", &params.PPB},
      {"Cfg_OdmlPS", &params.PS},
      {"Cfg_OdmlWA", &params.WA},
      {"Cfg_OdmlWB", &params.WB},
      {"Cfg_OdmlWC", &params.WC},
      {"Cfg_OdmlWD", &params.WD},
      {"Cfg_OdmlWP", &params.WP},
      {"Cfg_OdmlWPA", &params.WPA},
      {"Cfg_OdmlWPB", &params.WPB},
      {"Cfg_OdmlWPC", &params.WPC},
      {"Cfg_OdmlWPC2", &params.WPC2},
      {"Cfg_OdmlWPD", &params.WPD},
      {"Cfg_OdmlWPD2", &params.WPD2},
      {"Cfg_OdmlWPF", &params.WPF},
      {"Cfg_OdmlWPG", &params.WPG},
  });
  // The keys count from 1 and the arrays from 0, so "Cfg_OdmlPro_1" fills Pro[0]. The size of Pro
  // bounds the loop for the other six arrays too; they must be at least as long.
  for (size_t i = 0; i < params.Pro.size(); ++i) {
    section.Read({
        {FormatString("Cfg_OdmlPro_%d", i + 1), &params.Pro[i]},
        {FormatString("Cfg_OdmlPK_%d", i + 1), &params.PK[i]},
        {FormatString("Cfg_OdmlPT_%d", i + 1), &params.PT[i]},
        {FormatString("Cfg_OdmlPA_%d", i + 1), &params.PA[i]},
        {FormatString("Cfg_OdmlPB_%d", i + 1), &params.PB[i]},
        {FormatString("Cfg_OdmlPF_%d", i + 1), &params.PF[i]},
        {FormatString("Cfg_OdmlPG_%d", i + 1), &params.PG[i]},
    });
  }
}

// Needs the clipping values of the current pass, from which it derives the saturation candidates,
// so ReadClippingKeys has to run earlier.
void ReadOdMlKeys(const CSectionReader& section, CalibValues& config) {
  section.Read("Cfg_EnableOdml", &config.Cfg_EnableOdml);
  // The test uses the field, which may still hold the switch from an earlier pass; a second
  // section need not repeat "Cfg_EnableOdml" to have its other keys read. While the switch is off,
  // the remaining fields keep their values and no candidates are derived.
  if (!config.Cfg_EnableOdml) return;
  section.Read({
      {"Cfg_OdmlEnableWhenDark", &config.Cfg_OdmlEnableWhenDark},
      {"Cfg_OdmlEnableWhenGenOffset", &config.Cfg_OdmlEnableWhenGenOffset},
      {"Cfg_OdmlEnableWhenGenGain", &config.Cfg_OdmlEnableWhenGenGain},
      {"Cfg_OdmlEnableWhenGenDefect", &config.Cfg_OdmlEnableWhenGenDefect},
  });
  ReadOdMlParams(section, config.odMlParams);

  // Unless told otherwise, the filter looks for saturation at the clipping values.
  auto& candidates = config.odMlParams.Pro;
  // A non-zero first candidate counts as given and leaves the whole list as it is. Zero, or a
  // missing key over a zero field, selects the derived list.
  if (candidates[0] != 0) return;
  // Equal clipping values would give the same candidate twice, so they are entered once. 13000 and
  // 13000 produce 13000, 0; 13000 and 15000 produce 13000, 15000, 0. The zero is written behind
  // the last derived value, over whatever the file put in that place; later elements are not
  // touched.
  candidates[0] = static_cast<uint16_t>(config.Cfg_ClippingPreValue);
  if (config.Cfg_ClippingPostValue == config.Cfg_ClippingPreValue) {
    candidates[1] = 0;
  } else {
    candidates[1] = static_cast<uint16_t>(config.Cfg_ClippingPostValue);
    candidates[2] = 0;
  }
}

/// Reads a key of "gr.ini" and limits it to -1..`high`. The limit also applies, to the field taken
/// as signed, when the key is missing.
template <class T>
void ReadLimited(const CSectionReader& section, std::string_view key, T& field, int32_t high) {
  // The value passes through an int32_t, so the key is read as a number of that width whatever the
  // type of the field. An unsigned field is seen as signed first: NoiseDepth, a uint8_t with the
  // default 255, enters as -1, stays at the lower limit and is stored as 255 again.
  int32_t value = +static_cast<std::make_signed_t<T>>(field);
  section.Read(key, &value);
  // -1 is the lower limit because negative values select the grid module's own default. For
  // MaxPeaks, with a `high` of 8, a key of 20 becomes 8 and one of -5 becomes -1.
  field = static_cast<T>(std::clamp(value, -1, high));
}

}  // namespace

// Two dependencies fix the order here: section "else" supplies the switch tested for
// "non-full-field", and "clipping" supplies the values that "od-ml" falls back to. The values are
// still unlimited when this returns, so ApplyLimits has to follow once the last pass is done.
void ReadKeys(const CKeyPass& pass, CalibValues& config) {
  ReadOffsetKeys(pass.Section("offset"), config);
  ReadGainKeys(pass.Section("gain"), config);
  ReadGhostKeys(pass.Section("ghost"), config);
  ReadElseKeys(pass.Section("else"), config);
  ReadClippingKeys(pass.Section("clipping"), config);
  ReadLaneKeys(pass.Section("parellel"), config);
  // With full field on, the section is not consulted and the margins stay as they were, normally
  // those set from the detector.
  if (!config.Cfg_EnableFullField) ReadNonFullFieldKeys(pass.Section("non-full-field"), config);
  ReadOdMlKeys(pass.Section("od-ml"), config);
}

// Corrects out-of-range values silently instead of rejecting them: 5000 for
// Cfg_PreOffsetTotalFrames becomes 1024, and 0 becomes 1. It works on the fields, so it covers
// defaults and file values alike. Fields without a line here keep whatever was read.
void ApplyLimits(CalibValues& config) {
  Limit(config.Cfg_PreOffsetTotalFrames, 1, 1024);
  Limit(config.Cfg_MaxGainPoints, 1);
  Limit(config.Cfg_MaxGainFramesInPoint, 2);
  // Agrees with the "> 0" test in ReadGainKeys, which sees the value before this limit: a negative
  // one becomes 0 and still means no fixed reference, while 70000 becomes 65535 and stays
  // positive.
  Limit(config.Cfg_FixedGainReferenceVal, 0, UINT16_MAX);
  Limit(config.Cfg_GhostSmoothRaidus, 0, 12);
  Limit(config.Cfg_MinIdleTimeBeforeGenTempl, 0, kMaxIdleSeconds);
  Limit(config.Cfg_GenPreOffsetTmplMinSpaceMB, 0, kMaxSpaceMB);
  Limit(config.Cfg_GenGainTmplMinSpaceMB, 0, kMaxSpaceMB);
  Limit(config.Cfg_ClippingPreValue, 0, UINT16_MAX);
  Limit(config.Cfg_ClippingPostValue, 0, UINT16_MAX);
  Limit(config.Cfg_JudgeExposureGridCnt, 1, 1024);
  Limit(config.Cfg_JudgeExposureThreshold, 1, UINT16_MAX);
  Limit(config.Cfg_GhostDelayFrames, 1, 1024);
  Limit(config.Cfg_DynLagKeyFrameCnt, 1, 1024);
  Limit(config.Cfg_MaxRoiThreshold, 1);
}

// Reads one section only and does not limit anything itself; the other overload of ApplyLimits
// does that for these fields.
void ReadKeys(const CKeyPass& pass, DefectGenConfig& config) {
  pass.Section("defect").Read({
      {"Cfg_GenDefectTmplMinSpaceMB", &config.Cfg_GenDefectTmplMinSpaceMB},
      {"Cfg_DoseCount", &config.Cfg_DoseCount},
      {"Cfg_FramesOfHighestDose", &config.Cfg_FramesOfHighestDose},
      {"Cfg_EnableDoubleBadLineDefect", &config.Cfg_EnableDoubleBadLineDefect},
      {"Cfg_EnableMarkDefectReferences", &config.Cfg_EnableMarkDefectReferences},
      {"Cfg_EnableOuputStepDefectPoints", &config.Cfg_EnableOuputStepDefectPoints},
      {"Cfg_EnableGenGainByDefect", &config.Cfg_EnableGenGainByDefect},
      {"Cfg_EnableDefectDetailCoordinates", &config.Cfg_EnableDefectDetailCoordinates},
      {"Cfg_MaxCountOfTooHigh", &config.Cfg_MaxCountOfTooHigh},
      {"Cfg_MaxBadPointsInLinePercent", &config.Cfg_MaxBadPointsInLinePercent},
      {"Cfg_EnableFullGainAreaDuringFindingDefect",
       &config.Cfg_EnableFullGainAreaDuringFindingDefect},
      {"Cfg_DefectMethod", &config.Cfg_DefectMethod},
      {"Cfg_ClusterDftWndRadius", &config.Cfg_ClusterDftWndRadius},
      {"Cfg_ClusterDftRangeRadius", &config.Cfg_ClusterDftRangeRadius},
      {"Cfg_ClusterDftMinSize", &config.Cfg_ClusterDftMinSize},
      {"Cfg_ClusterDftMaxSize", &config.Cfg_ClusterDftMaxSize},
      {"Cfg_EnableSaveMergedAnyway", &config.Cfg_EnableSaveMergedAnyway},
      {"Cfg_EnableSaveMergedCurrently", &config.Cfg_EnableSaveMergedCurrently},
  });
}

// The four "Cfg_ClusterDft..." fields are left out, so their default of -1 survives. A percentage
// of 0 is raised to 1 and one above 100 is lowered to 100.
void ApplyLimits(DefectGenConfig& config) {
  Limit(config.Cfg_DoseCount, 1);
  Limit(config.Cfg_FramesOfHighestDose, 2);
  Limit(config.Cfg_MaxBadPointsInLinePercent, 1, 100);
  Limit(config.Cfg_GenDefectTmplMinSpaceMB, 0, kMaxSpaceMB);
}

// Unlike the overloads for "calib.ini", this one needs no later ApplyLimits. The keys in the table
// are stored without a limit, among them the floating-point ones, whose negative defaults
// therefore pass through.
void ReadKeys(const CKeyPass& pass, GrConfig& config) {
  const CSectionReader section = pass.Section("std");
  GridModuleParams& grid = config.gridParams;
  section.Read({
      {"Cfg_GrEnableSpecialBadLines", &config.EnableSpecialBadLines},
      {"Cfg_GrSpecialBadLinesMethod", &config.SpecialBadLinesMethod},
      {"Cfg_GrClippingValue", &config.ClippingValue},
      {"Cfg_GrIndependent", &grid.Independent},
      {"Cfg_GrDropRange", &grid.DropRange},
      {"Cfg_GrMinRatio", &grid.MinRatio},
      {"Cfg_GrNoiseRatio", &grid.NoiseRatio},
      {"Cfg_GrSlopeRatio", &grid.SlopeRatio},
      {"Cfg_GrSlopeLow", &grid.SlopeLow},
      {"Cfg_GrSlopeHigh", &grid.SlopeHigh},
  });
  // The last argument is the highest accepted value of each key. A new integer key whose negative
  // value selects a default belongs in this group, since ReadLimited preserves -1.
  ReadLimited(section, "Cfg_GrBranch", grid.Branch, 255);
  ReadLimited(section, "Cfg_GrMaxPeaks", grid.MaxPeaks, 8);
  ReadLimited(section, "Cfg_GrDeputyPeaks", grid.DeputyPeaks, 32);
  ReadLimited(section, "Cfg_GrBorderMethod", grid.BorderMethod, 255);
  ReadLimited(section, "Cfg_GrRingingMethod", grid.RingingMethod, 255);
  ReadLimited(section, "Cfg_GrNoiseMethod", grid.NoiseMethod, 255);
  ReadLimited(section, "Cfg_GrLineRange", grid.LineRange, 102'400);
  ReadLimited(section, "Cfg_GrScratchLine", grid.ScratchLine, 100'000);
  ReadLimited(section, "Cfg_GrMarginZone", grid.MarginZone, 100'000);
  ReadLimited(section, "Cfg_GrBlankUnitSize", grid.BlankUnitSize, 10'000);
  ReadLimited(section, "Cfg_GrBlankUnitCnt", grid.BlankUnitCnt, 1000);
  ReadLimited(section, "Cfg_GrLeftSlope", grid.LeftSlope, 10'000);
  ReadLimited(section, "Cfg_GrRightSlope", grid.RightSlope, 10'000);
  ReadLimited(section, "Cfg_GrBufferSize", grid.BufferSize, 1000);
  ReadLimited(section, "Cfg_GrNoiseDepth", grid.NoiseDepth, 1000);
  ReadLimited(section, "Cfg_GrMagicNum", grid.MagicNum, 1000);
}

}  // namespace fpdcalib
