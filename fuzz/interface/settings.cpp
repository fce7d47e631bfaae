/*
 * Turns the fuzzer's bytes into host attributes and INI text for a detector. The text comes from
 * two tables of patterns: every row of the starting table is expanded once, then a varying number
 * of rows is drawn from the key table and given arbitrary values. Lines are gathered in memory by
 * file name and written at the end. Attributes are set to values that agree with the product and
 * the frame size, and a separate function overwrites a single one with an arbitrary number.
 * Product id and frame size are read here, not chosen, so they must be set beforehand.
 */
#include "interface/settings.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/product_table.h"
#include "platform/format.h"

namespace fpdcalib::fuzz {
namespace {

using test::Attr;

// A row in one of two forms. In the key table the pattern yields a bare key, and the caller
// appends "=" and a value, so it must hold no blank: only the last line would get the value. In
// the starting table the pattern holds complete "key=value" settings, and blanks separate them.
struct KeyFamily {
  // Selects the file through FileOf and usually serves as the heading too. A name that FileOf does
  // not single out goes to calib.ini.
  const char* section;
  /// Of each list in braces one word is chosen. A blank begins a new line.
  std::string_view pattern;
};

// Every key but Cfg_EnableHighestThreadPriority, which would let the fuzzer starve the machine.
// Each row is chosen equally often, so the keys that size loops and buffers have the short rows.
// clang-format off
constexpr KeyFamily kKeys[] = {
    {"offset", "Cfg_{Base,PreOffsetTotalFrames,GenPreOffsetTmplMinSpaceMB}"},
    {"gain", "Cfg_{GenGainTmplMinSpaceMB,CalcGainValueByMedian,FixedGainReferenceVal}"},
    {"gain", "Cfg_MedianGain{DummyInGrid,GridWidth,GridHeight,MaxThreads}"},
    {"gain", "Cfg_{MaxGainPoints,MaxGainFramesInPoint,MethodOfMultiGain,LastDefectInGainGroups}"},
    {"gain", "Cfg_GainKeyArea{Begin,End}{X,Y}"},
    {"ghost", "Cfg_Ghost{Method,SmoothRaidus,IntervalTime,DelayFrames}"},
    {"ghost", "Cfg_{,Post}Ghost{A,B,C,D,K}{,,_7_1,_7_2}"},
    {"else", "Cfg_Enable{SaveStepImg,SaveGhostTestData,DoOffsetWithGain,CalcAvgValueOfImage}"},
    {"else", "Cfg_Enable{FillDummy,FillChamfering,OriginalDarkImage,MicrophonyRemoval,DynLag}"},
    {"else", "Cfg_Enable{UpdateIni,ChildDynamic,ChildGos,ChildPrepAcq2}"},
    {"else", "Cfg_EnableTimeStatisticOf{PrepareCorrection,PushImage,CorrctionFinished,DoingOffset,DoingGain,DoingDefect}"},
    {"else", "Cfg_{MinIdleTimeBeforeGenTempl,ConciseCaliTotalFrames,MaxRoiThreshold,DynLagKeyFrameCnt,DynLagFramerateMinRatio,DynLagFramerateMaxRatio}"},
    {"else", "Cfg_{LagThresholdPre,LagThresholdPost,FsyncLag,FsyncLossOffsetCorrectRemedy}"},
    {"else", "Cfg_{JudgeExposureGridCnt,JudgeExposureThreshold}"},
    {"else", "Cfg_DefKeyArea{Begin,End}{X,Y}"},
    {"else", "Cfg_ChamferingLength"},
    {"clipping", "Cfg_{EnableClipping,ClippingValue,ClippingPreValue,ClippingPostValue}"},
    {"parellel", "Cfg_{,Auto}ParellelLanesOf{Offset,Gain,OffsetAndGain,Ghost,Clipping}"},
    {"non-full-field", "Cfg_NFF{,Info}Dummy{Left,Top,Right,Bottom}"},
    {"od-ml", "Cfg_OdmlEnableWhen{Dark,GenOffset,GenGain,GenDefect}"},
    {"od-ml", "Cfg_Odml{EnableP,EnableW,IsFirstP,IsDual,EnableControlTrailing,EnableAutoProcessors,ProcessorNum}"},
    {"od-ml", "Cfg_Odml{Pro,PK,PT,PA,PB,PF,PG}_{1,2,3,4}"},
    {"od-ml", "Cfg_Odml{ProX,ProY,PP,PPA,PPB,PS}"},
    {"od-ml", "Cfg_OdmlW{A,B,C,D,K,L,P}"},
    {"od-ml", "Cfg_OdmlWP{A,B,C,C2,D,D2,F,G,K,T}"},
    {"defect", "Cfg_{DoseCount,FramesOfHighestDose,GenDefectTmplMinSpaceMB,MaxCountOfTooHigh}"},
    {"defect", "Cfg_{FindMethod,DefectMethod,FindDefectMaxThreads,MaxBadPointsInLinePercent}"},
    {"defect", "Cfg_Enable{DoubleBadLineDefect,MarkDefectReferences,OuputStepDefectPoints,DefectDetailCoordinates,OldStd}"},
    {"defect", "Cfg_Enable{FullGainAreaDuringFindingDefect,SaveMergedAnyway,SaveMergedCurrently,OutputGridPartition}"},
    {"defect", "Cfg_ClusterDft{WndRadius,RangeRadius,MinSize,MaxSize}"},
    {"defect", "Cfg_{ChamferingReplaceArea,FullFieldEdge,WeakCut6Dummy}{Left,Top,Right,Bottom}"},
    {"defect", "Cfg_DummyLine{Left,Top,Right,Bottom}{,2}"},
    {"defect", "Cfg_Grid{Length,Length,MinLength}{,X,Y}{,2}"},
    {"defect", "Cfg_GridEdge{L,T,R,B}{,2}"},
    {"defect", "Cfg_StdHardCut1{Min,Max}{,2}"},
    {"defect", "Cfg_StdWeakCut{1,2,3,4,5,6,7}{Min,Max,EdgeMin,EdgeMax,Trim}{,2}"},
    {"defect", "Cfg_StdWeakCut4{MM,D,L,G,S}2"},
    {"std", "Cfg_Gr{EnableSpecialBadLines,SpecialBadLinesMethod,ClippingValue,Independent,NoiseMethod,NoiseRatio,NoiseDepth}"},
    {"std", "Cfg_Gr{DropRange,MinRatio,SlopeRatio,SlopeLow,SlopeHigh}"},
    {"std", "Cfg_Gr{Branch,MaxPeaks,DeputyPeaks,BorderMethod,RingingMethod}"},
    {"std", "Cfg_Gr{LineRange,ScratchLine,MarginZone,BufferSize,MagicNum}"},
    {"std", "Cfg_Gr{BlankUnitSize,BlankUnitCnt,LeftSlope,RightSlope}"},
    {"basic", "Groups"},
    {"group1", "{Width,Height,OffsetX,OffsetY}"},
    {"group1", "Count{A,B,C}{X,Y}"},
    {"group1", "{A,B,C}{X,Y}{1,2,3}"},
};

/// What lets the series and the filters succeed on a frame of a few hundred pixels, and the
/// switches that select whole algorithms.
constexpr KeyFamily kStartingPoint[] = {
    {"offset", "Cfg_PreOffsetTotalFrames=2 Cfg_GenPreOffsetTmplMinSpaceMB=0"},
    {"gain", "Cfg_MaxGainPoints={1,1,2,3} Cfg_MaxGainFramesInPoint=2 Cfg_GenGainTmplMinSpaceMB=0"},
    {"gain", "Cfg_CalcGainValueMethod={0,0,1,2,3,3}"},
    {"ghost", "Cfg_EnableGhost={0,1} Cfg_GhostDelayFrames=1"},
    {"else", "Cfg_EnableFullField={0,1} Cfg_EnableDoOffsetWithGain={1,0}"},
    {"else", "Cfg_ChamferingLength={0,0,3} Cfg_FsyncLossOffsetCorrectRemedy={0,1}"},
    {"else", "Cfg_EnableSaveStepImg={0,1} Cfg_EnableSaveGhostTestData=1 Cfg_EnableFillDummy={0,1}"},
    {"clipping", "Cfg_ClippingMethod={0,1,2}"},
    {"od-ml", "Cfg_EnableOdml={0,1} Cfg_OdmlIsDual={0,1} Cfg_OdmlPP={0,1} Cfg_OdmlWP={0,1,2}"},
    {"od-ml", "Cfg_OdmlPF_1=4 Cfg_OdmlPF_2=4 Cfg_OdmlPF_3=2"},
    {"od-ml", "Cfg_OdmlPG_1=2 Cfg_OdmlPG_2=2 Cfg_OdmlPG_3=1"},
    {"od-ml", "Cfg_OdmlWB=1 Cfg_OdmlWC=1 Cfg_OdmlWPB=1 Cfg_OdmlWPC=2 Cfg_OdmlWPD=2"},
    {"od-ml", "Cfg_OdmlWPF={0,1} Cfg_OdmlWPG={0,1}"},
    {"defect", "Cfg_DoseCount={1,2,3} Cfg_FramesOfHighestDose=2 Cfg_GenDefectTmplMinSpaceMB=0"},
    {"defect", "Cfg_StdHardCut1Min=50 Cfg_StdHardCut1Min2=50"},
    {"defect", "Cfg_MaxBadPointsInLinePercent={60,95,30} Cfg_FindDefectMaxThreads={1,1,1,4}"},
    {"defect", "Cfg_FindMethod={2,0,1,3,4,5,6,7,8,9,10}"},
    {"defect", "{,Cfg_StdWeakCut1Min=6 Cfg_StdWeakCut1Min2=6 Cfg_StdWeakCut2Min=6 Cfg_StdWeakCut2Min2=6}"},
    {"defect", "Cfg_StdWeakCut6Trim=100 Cfg_StdWeakCut4S2={0,4,16} Cfg_GridLength={256,16,7}"},
    {"defect", "Cfg_EnablePreGridPartition={0,1} Cfg_EnableReadGridFromFile={0,1}"},
    {"defect", "Cfg_EnableGenGainByDefect={0,1} Cfg_FullFieldEdgeLeft={0,2} Cfg_FullFieldEdgeBottom={0,3}"},
    {"defect", "Cfg_DefectMethod={0,0,0,0,0,0,0,1,1,1,2,3,4,6,10,18,34,66,162,194,258,514,1026}"},
    {"std", "Cfg_GrBranch={0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19}"},
    {"std", "Cfg_GrRingingMethod={0,1,2,3} Cfg_GrLineRange={64,128,33}"},
    {"std", "Cfg_GrScratchLine=4 Cfg_GrMarginZone=2 Cfg_GrBlankUnitSize=2 Cfg_GrBlankUnitCnt=3"},
    {"std", "Cfg_GrLeftSlope=3 Cfg_GrRightSlope=3"},
    {"basic", "Groups=1"},
    {"group1", "CountAX=2 AX2=5 CountAY=3 AY2=3"},
};

// ChangeAttribute picks from this table with one byte, so entries beyond the 256th could never be
// reached. Inserting or reordering entries changes which attribute a stored input selects.
constexpr Attr kAttributes[] = {
    Attr::InfoDummyTop, Attr::InfoDummyBottom, Attr::InfoDummyLeft, Attr::InfoDummyRight,
    Attr::ForceDefect, Attr::EarlyPreview, Attr::AutoStopAllowed, Attr::SensorWidth,
    Attr::SensorHeight, Attr::BitDepth, Attr::DummyTop, Attr::DummyBottom, Attr::DummyLeft,
    Attr::DummyRight, Attr::SplitReadout, Attr::ReadoutBlockWidth, Attr::GateBandHeight,
    Attr::GateBandOffset, Attr::ProductId, Attr::IntegrationTime, Attr::TemplateTag,
    Attr::FramePeriod, Attr::AcquisitionMode, Attr::DelayTime, Attr::GainLevel,
    Attr::AcquisitionSubMode, Attr::Binning, Attr::ModeWord, Attr::PanelKind, Attr::ExpLineSubMode,
    Attr::SingleDark, Attr::PreviewReferenceWidth, Attr::PreviewWidth, Attr::PreviewHeight,
    Attr::DebugWord, Attr::FrameOption, Attr::PreOffsetFramesNeeded, Attr::GainFramesSelected,
    Attr::DefectFramesNeeded, Attr::DefectFramesSelected};
// clang-format on

std::string Expand(std::string_view pattern, Input& input) {
  std::string text(pattern);
  // One 16-bit word serves all lists of a pattern, and a pattern without braces takes no bytes.
  // The product of the list lengths must therefore stay within 65536; the StdWeakCut row with 7 *
  // 5 * 2 = 70 combinations is far below that.
  size_t choices = pattern.find('{') != std::string::npos ? input.Word() : 0;
  // Each pass replaces the first list that is left, so the search can start from the beginning
  // again. Braces must be paired and not nested, since the first closing one is taken as the
  // partner.
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{')) {
    const size_t close = text.find('}');
    // Starting with one empty word makes a leading comma yield an empty choice: "{,Post}" gives
    // either nothing or "Post". Repeating an empty word, as in "{,,_7_1,_7_2}", makes it likelier.
    std::vector<std::string> words(1);
    for (const char c : text.substr(open + 1, close - open - 1)) {
      c == ',' ? words.push_back({}) : words.back().push_back(c);
    }
    text.replace(open, close - open + 1, words[choices % words.size()]);
    // The word is used up like a number with mixed bases, so that each list gets its own digit.
    // For "{Begin,End}{X,Y}" and 3, the first list takes 3 % 2 = 1, "End", and the remaining 3 / 2
    // = 1 selects "Y".
    choices /= words.size();
  }
  // Done after the choice, so a word may itself contain several settings, which are then taken or
  // left out together.
  std::ranges::replace(text, ' ', '\n');
  return text;
}

// Draws the number, the odd text and the decision between them every time, five bytes in all, so
// that changing the decision does not shift the choices that follow. Past the end of the input the
// result is "0".
std::string AnyValue(Input& input) {
  const std::string number = std::to_string(input.Number());
  // Besides fractions, these probe the limits of floating-point parsing: 1e-40 is subnormal as a
  // float and 1e-310 as a double, 1e308 fits only a double, and 1e999 exceeds both. 4294967295 is
  // one that a signed 32-bit integer cannot hold.
  const char* odd = input.Pick({"0.5", "-0.5", "0.001", "0.999", "1e-40", "1e-310", "3e38", "1e308",
                                "-1e308", "1e999", "nan", "inf", "-inf", "4294967295", ""});
  return input.OneIn(6) ? odd : number;
}

const wchar_t* FileOf(std::string_view section) {
  if (section == "std") return L"gr.ini";
  return section == "basic" || section == "group1" ? L"defect_grid.ini" : L"calib.ini";
}

}  // namespace

void ChooseAcquisition(Input& input, test::Detector& detector) {
  test::RecordingHost& host = detector.host;
  const ProductRecord* product = CFpdProdManager::Find(host[Attr::ProductId]);
  // Taken from the product's record instead of the input, so that it matches the product id; an
  // unknown product gets 0.
  host[Attr::SplitReadout] = product != nullptr ? product->flag : 0;
  // A repeated entry is a weight: 5 comes up about twice as often as each other mode.
  host[Attr::AcquisitionMode] = input.Pick({0, 1, 3, 5, 5});
  host[Attr::AcquisitionSubMode] = 1;
  host[Attr::ExpLineSubMode] = input.Between(0, 4);
  host[Attr::ModeWord] = input.Pick({0, 0, 0, 129, 129, 1, 2, 4, 128});
  host[Attr::EarlyPreview] = input.OneIn(3);
  host[Attr::SingleDark] = input.OneIn(4);
  host[Attr::BitDepth] = input.Pick({16, 14});
  host[Attr::PanelKind] = input.Pick({0, 1, 6, 10});
  host[Attr::DebugWord] = input.Pick({0, 0, 0x1, 0x2000, 0x2001});
  // Only the height is compared. The overrides follow the picks above instead of replacing them,
  // so the same number of bytes is consumed whatever the frame size.
  if (detector.size.height >= kLeastLagSize.height) {
    // A frame this tall has been chosen for the lag template.
    host[Attr::AcquisitionMode] = AcquisitionMode::ExposureLine;
    host[Attr::ExpLineSubMode] = ExpLineSubMode::Lag;
    host[Attr::ModeWord] = 0;
  }
  host[Attr::SensorWidth] = host[Attr::PreviewReferenceWidth] = detector.size.width;
  host[Attr::SensorHeight] = detector.size.height;
  host[Attr::ReadoutBlockWidth] = 8;
  // The lower bound keeps the band height above 0: a byte of 0 gives 4, and 36 gives 40.
  host[Attr::GateBandHeight] = input.Between(4, 40);
  host[Attr::DelayTime] = 1000;
  host[Attr::IntegrationTime] = 70;
}

void ChangeAttribute(Input& input, test::RecordingHost& host) {
  const Attr id = input.Pick(kAttributes);
  // Nothing is adjusted to match, so a changed size or product id may contradict the attributes
  // that were derived from it.
  host[id] = input.Number();
}

void WriteConfiguration(Input& input, const test::Detector& detector) {
  std::map<std::wstring, std::string> files;
  // Repeats the heading before every piece of text, so pieces can be added in any order and one
  // heading may occur many times in a file. The section decides the file, the heading only what
  // stands in brackets.
  const auto add = [&](const char* section, const char* heading, const std::string& line) {
    files[FileOf(section)] += FormatString("[%s]\n%s\n", heading, line);
  };
  for (const KeyFamily& row : kStartingPoint) {
    add(row.section, row.section, Expand(row.pattern, input));
  }
  // Uses the detector's real size, though a row drawn from the key table below may add another
  // Width or Height.
  add("group1", "group1",
      FormatString("Width=%d\nHeight=%d", detector.size.width, detector.size.height));

  if (input.OneIn(4)) {
    for (const char* side : {"Left", "Top", "Right", "Bottom"}) {
      const int lines = input.Between(0, 3);
      // Both keys of a side get the same count, so the two descriptions of the border agree: 2 for
      // "Left" gives Cfg_NFFDummyLeft=2 and Cfg_NFFInfoDummyLeft=2.
      add("else", "non-full-field",
          FormatString("Cfg_NFFDummy%s=%d\nCfg_NFFInfoDummy%s=%d", side, lines, side, lines));
    }
  }
  // An exhausted input gives 0 here, which leaves just the starting settings.
  for (int count = input.Between(0, 47); count > 0; --count) {
    const KeyFamily row = input.Pick(kKeys);
    // Drawn even when the next line does not use it, to keep the byte count per key independent of
    // that decision.
    const char* child = input.Pick({"b_dynamic", "b_gos", "b_prepacq2", "b_subproduct6"});
    // About one key in 16 goes under a child heading, but still into the file of its own section.
    const char* heading = input.OneIn(16) ? child : row.section;
    const std::string key = Expand(row.pattern, input);
    add(row.section, heading, key + "=" + AnyValue(input));
  }
  for (const auto& [name, text] : files) detector.folder.Write(name, text);
}

}  // namespace fpdcalib::fuzz
