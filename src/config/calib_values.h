// The configuration values with their built-in defaults. A field named "Cfg_..." holds the key of
// that name; docs/configuration.md tells the meaning and the limits of each.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "config/grid_module_params.h"
#include "config/odml_params.h"

namespace fpdcalib {

/// Section "defect": generating defect templates and repairing defects.
struct DefectGenConfig {
  int32_t Cfg_GenDefectTmplMinSpaceMB = 2000;
  int32_t Cfg_DoseCount = 4;
  int32_t Cfg_FramesOfHighestDose = 16;
  bool Cfg_EnableDoubleBadLineDefect = true;
  bool Cfg_EnableMarkDefectReferences = true;
  bool Cfg_EnableOuputStepDefectPoints = false;
  bool Cfg_EnableGenGainByDefect = false;
  int32_t Cfg_MaxCountOfTooHigh = 9999;
  int32_t Cfg_MaxBadPointsInLinePercent = 5;
  bool Cfg_EnableDefectDetailCoordinates = false;
  bool Cfg_EnableFullGainAreaDuringFindingDefect = false;
  int32_t Cfg_DefectMethod = 0;
  int32_t Cfg_ClusterDftWndRadius = -1;
  int32_t Cfg_ClusterDftRangeRadius = -1;
  int32_t Cfg_ClusterDftMinSize = -1;
  int32_t Cfg_ClusterDftMaxSize = -1;
  bool Cfg_EnableSaveMergedAnyway = false;
  bool Cfg_EnableSaveMergedCurrently = false;

  bool operator==(const DefectGenConfig&) const = default;
};

/// Section "std" of "gr.ini". The keys are "Cfg_Gr" + the name of the field.
struct GrConfig {
  bool EnableSpecialBadLines = true;
  int32_t SpecialBadLinesMethod = 0;
  int32_t ClippingValue = 0;
  GridModuleParams gridParams{.RingingMethod = 0};

  bool operator==(const GrConfig&) const = default;
};

/// How one family of pixel kernels is split over threads.
struct LaneSetting {
  bool automatic = false;  ///< "Cfg_AutoParellelLanesOf...": add the number of logical processors.
  int32_t count = 0;       ///< "Cfg_ParellelLanesOf..."

  bool operator==(const LaneSetting&) const = default;
};

/// One set of coefficients of the ghost model.
struct GhostCoefficients {
  double A = 0;
  double B = 0;
  double C = 0;
  double D = 0;
  double K = 0;

  bool operator==(const GhostCoefficients&) const = default;
};

/// Everything that CalibConfig::SetDefaults sets and the INI files override.
struct CalibValues {
  // Section "offset".
  int32_t Cfg_GenPreOffsetTmplMinSpaceMB = 100;
  int32_t Cfg_Base = 100;
  int32_t Cfg_PreOffsetTotalFrames = 4;

  // Section "gain".
  int32_t Cfg_GenGainTmplMinSpaceMB = 100;
  int32_t Cfg_CalcGainValueMethod = 0;
  bool Cfg_MedianGainDummyInGrid = false;
  int32_t Cfg_MedianGainGridWidth = 64;
  int32_t Cfg_MedianGainGridHeight = 64;
  int32_t Cfg_MedianGainMaxThreads = 4;
  int32_t Cfg_FixedGainReferenceVal = 0;
  int32_t Cfg_MaxGainPoints = 1;
  int32_t Cfg_MaxGainFramesInPoint = 5;
  int32_t Cfg_MethodOfMultiGain = 0;
  int32_t Cfg_LastDefectInGainGroups = -1;
  /// "Cfg_GainKeyAreaBeginX" to "...EndY": relative to the centre of the frame, until the engine
  /// converts them to pixel positions. All zero stands for the whole effective area.
  Rect gainKeyArea{0, 0, 0, 0};

  // Section "ghost".
  bool Cfg_EnableGhost = false;
  int32_t Cfg_GhostMethod = 0;
  int32_t Cfg_GhostSmoothRaidus = 0;
  double Cfg_GhostIntervalTime = 600;
  int32_t Cfg_GhostDelayFrames = 3;
  struct GhostCoefficientSets {
    GhostCoefficients main{0.7239, 0.0001061, -0.4875, -0.08906, 1.0};  ///< "Cfg_GhostA"...
    GhostCoefficients post{0.4091, -0.05798, 0.05416, -0.001123, 1.1};  ///< "Cfg_PostGhostA"...
    GhostCoefficients post7_1{0.2945, -0.0891, 0.1519, -0.02417, 1.0};  ///< "...GhostA_7_1"...
    GhostCoefficients post7_2{0.1666, -0.01658, 0.4895, -0.1028, 1.0};  ///< "...GhostA_7_2"...

    bool operator==(const GhostCoefficientSets&) const = default;
  } ghostCoefficients;

  // Section "else".
  bool Cfg_EnableSaveStepImg = false;
  bool Cfg_EnableSaveGhostTestData = false;
  bool Cfg_EnableFullField = false;
  int32_t Cfg_MinIdleTimeBeforeGenTempl = 0;
  bool Cfg_EnableDoOffsetWithGain = true;
  bool Cfg_EnableCalcAvgValueOfImage = false;
  bool Cfg_EnableHighestThreadPriority = false;
  int32_t Cfg_ConciseCaliTotalFrames = 10;
  bool Cfg_EnableMicrophonyRemoval = false;
  double Cfg_LagThresholdPre = 0.75;
  double Cfg_LagThresholdPost = 0.2;
  int32_t Cfg_MaxRoiThreshold = 16383;
  float Cfg_FsyncLag = 0.0003F;
  bool Cfg_EnableOriginalDarkImage = false;
  int32_t Cfg_FsyncLossOffsetCorrectRemedy = 0;
  bool Cfg_EnableDynLag = false;
  int32_t Cfg_DynLagKeyFrameCnt = 10;
  double Cfg_DynLagFramerateMinRatio = 0.25;
  double Cfg_DynLagFramerateMaxRatio = 4;
  bool Cfg_EnableFillDummy = false;
  /// "Cfg_DefKeyAreaBeginX" to "...EndY", with the convention of gainKeyArea.
  Rect defKeyArea{-50, -50, 49, 49};
  int32_t Cfg_JudgeExposureGridCnt = 16;
  int32_t Cfg_JudgeExposureThreshold = 3000;
  int32_t Cfg_ChamferingLength = 0;
  bool Cfg_EnableFillChamfering = false;
  bool Cfg_EnableTimeStatisticOfPrepareCorrection = true;
  bool Cfg_EnableTimeStatisticOfPushImage = true;
  bool Cfg_EnableTimeStatisticOfCorrctionFinished = true;
  bool Cfg_EnableTimeStatisticOfDoingOffset = false;
  bool Cfg_EnableTimeStatisticOfDoingGain = false;
  bool Cfg_EnableTimeStatisticOfDoingDefect = false;

  // Section "clipping".
  bool Cfg_EnableClipping = true;
  int32_t Cfg_ClippingMethod = 0;
  int32_t Cfg_ClippingPreValue = 13000;
  int32_t Cfg_ClippingPostValue = 13000;
  /// Set by the engine after a load: clip right after the offset step instead of at the end.
  bool clipAfterOffset = false;

  // Section "parellel".
  LaneSetting lanesOfOffset;
  LaneSetting lanesOfGain;
  LaneSetting lanesOfOffsetAndGain;
  LaneSetting lanesOfGhost;
  LaneSetting lanesOfClipping;

  // From the detector, or from section "non-full-field".
  Margins dummyRect;         ///< Dummy lines of the unbinned full frame.
  Margins effectiveMargins;  ///< dummyRect, until the engine maps it into the frame.
  Margins infoDummyRect;     ///< Information lines; the engine maps them in place.

  // Section "od-ml".
  bool Cfg_EnableOdml = false;
  bool Cfg_OdmlEnableWhenDark = false;
  bool Cfg_OdmlEnableWhenGenOffset = false;
  bool Cfg_OdmlEnableWhenGenGain = false;
  bool Cfg_OdmlEnableWhenGenDefect = false;
  OdMlParams odMlParams{.EnableP = true, .EnableW = true, .IsFirstP = true, .IsDual = true};

  DefectGenConfig defectGenConfig;
  GrConfig grConfig;

  bool operator==(const CalibValues&) const = default;
};

}  // namespace fpdcalib
