// From the terse parameter block to what each operation of the filter needs.
#pragma once

#include <optional>

#include "config/odml_params.h"
#include "restoration/odml/correction_pass.h"
#include "restoration/odml/defect_masks.h"
#include "restoration/odml/guided_filter.h"
#include "restoration/odml/line_detection.h"
#include "restoration/odml/odml_module.h"
#include "restoration/odml/saturation.h"
#include "restoration/odml/window.h"

namespace fpdcalib::odml {

struct LineDetection {
  FilterPass filter;
  SegmentSearch search;
};

struct PointDetection {
  FilterPass filter;
  FilterPass residualFilter;
  SegmentSearch search;
  Window window;
};

/// The P stage, which finds and repairs line defects.
struct LineStage {
  LineDetection first;
  LineDetection second;  ///< Runs on the frame with the lines of the first filled in.
  std::optional<PointDetection> points;
  Taps offsetWindow;
};

struct Masking {
  FilterPass filter;
  double threshold = 0;
  MaskFilter shapes;
};

/// The W stage, which removes row noise.
struct NoiseStage {
  std::optional<Masking> masking;
  FilterPass filter;
  CorrectionPass correction;
};

/// What is switched off is absent.
struct Settings {
  CMirror mirror;
  SaturationSearch saturation;
  std::optional<LineStage> lines;
  std::optional<NoiseStage> noise;
  bool repairLinesFirst = false;
};

/// `params` with the module's defaults in place of zeros.
OdMlParams SetOdMlParameters(OdMlParams params);

/// The settings for frames of `size`, with the defaults filled in.
Settings MakeSettings(Size size, const OdMlParams& params);

/// Ready when every operation can run as set; otherwise the first reason why one cannot.
OdMlSetUpResult CheckSettings(const Settings& settings);

}  // namespace fpdcalib::odml
