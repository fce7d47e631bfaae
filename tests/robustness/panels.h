// The detectors of these tests. Between them they take every push path and write every template.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "correction/generation/lag_template.h"
#include "fpdcalib/fpdcalib.h"

namespace fpdcalib::test {

struct Panel {
  const char* name;
  uint32_t productId;
  std::map<HostAttribute, uint32_t> attributes;
  uint32_t offsetOption;
  /// The frames of one exposure.
  std::vector<ImageType> exposure;
  /// The dark frame of a pair comes only when the library asks for it.
  bool darkOnRequest = false;
  /// Added to the settings that all panels share.
  std::string calibIni;
  int gridMode;
  Size size{24, 16};
};

/// Find methods 6 and 8 read these keys as standard deviations.
inline const std::string kFirstDoseCuts =
    "[defect]\nCfg_StdWeakCut1Min=6\nCfg_StdWeakCut1Min2=6\n"
    "Cfg_StdWeakCut2Min=6\nCfg_StdWeakCut2Min2=6\nCfg_StdWeakCut6Trim=100\n";

inline const Panel kContinuousPanel{
    .name = "Continuous",
    .productId = 48,
    .attributes = {{HostAttribute::ModeWord, ModeWord::Continuous}, {HostAttribute::DebugWord, 0}},
    .offsetOption = CorrectOption::TemplateOffset,
    .exposure = {ImageType::Light},
    .calibIni = "[od-ml]\nCfg_EnableOdml=1\n[parellel]\nCfg_ParellelLanesOfOffsetAndGain=3",
    .gridMode = 1};

inline const Panel kIntervalPanel{
    .name = "Interval",
    .productId = 39,
    .attributes = {{HostAttribute::EarlyPreview, 1}},
    .offsetOption = CorrectOption::PairedOffset,
    .exposure = {ImageType::Light, ImageType::ExposureLine},
    .darkOnRequest = true,
    .calibIni = kFirstDoseCuts +
                "Cfg_FindMethod=8\nCfg_EnablePreGridPartition=1\n"
                "Cfg_DefectMethod=2\nCfg_EnableDefectDetailCoordinates=1\n"
                "[gain]\nCfg_CalcGainValueMethod=2",
    .gridMode = 2};

inline const Panel kDarkFirstPanel{
    .name = "DarkFirst",
    .productId = 45,
    .attributes = {{HostAttribute::AcquisitionMode, AcquisitionMode::Prepared},
                   {HostAttribute::AcquisitionSubMode, 1}},
    .offsetOption = CorrectOption::TemplateOffset,
    .exposure = {ImageType::Dark, ImageType::Light},
    .calibIni =
        "[defect]\nCfg_DefectMethod=1\nCfg_EnableGenGainByDefect=1\nCfg_GridLength=8\n"
        "Cfg_EnablePreGridPartition=1\n[gain]\nCfg_MedianGainGridWidth=8\nCfg_MedianGainGridHeight="
        "8",
    .gridMode = 11};

inline const Panel kTripleDarkPanel{
    .name = "TripleDark",
    .productId = 42,
    .attributes = {{HostAttribute::AcquisitionMode, AcquisitionMode::Inner},
                   {HostAttribute::SingleDark, 1}},
    .offsetOption = CorrectOption::PairedOffset,
    .exposure = {ImageType::Light, ImageType::ExposureLine},
    .calibIni = kFirstDoseCuts +
                "Cfg_FindMethod=6\nCfg_EnableMarkDefectReferences=0\n"
                "[clipping]\nCfg_ClippingMethod=1",
    .gridMode = 14};

inline const Panel kLagPanel{
    .name = "Lag",
    .productId = 39,
    .attributes = {{HostAttribute::AcquisitionMode, AcquisitionMode::ExposureLine},
                   {HostAttribute::ExpLineSubMode, ExpLineSubMode::Lag},
                   {HostAttribute::DelayTime, 1000},
                   {HostAttribute::IntegrationTime, 70}},
    .offsetOption = CorrectOption::PairedOffset,
    .exposure = {ImageType::Dark, ImageType::Light, ImageType::ExposureLine},
    .calibIni = "[else]\nCfg_EnableDoOffsetWithGain=0",
    .gridMode = 2,
    .size = {2 * kLagBlockWidth, 2 * kLagEdgeRows + (kLagFrameCount - 1) * (kLagLineSpacing + 1)}};

/// The exposure-line mode on a frame too small for a lag template, and so much quicker.
inline const Panel kExposureLinePanel = [] {
  Panel panel = kLagPanel;
  panel.name = "ExposureLine";
  panel.attributes[HostAttribute::ExpLineSubMode] = ExpLineSubMode::DynamicInterleaved;
  panel.size = {24, 16};
  return panel;
}();

}  // namespace fpdcalib::test
