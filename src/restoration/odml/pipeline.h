#pragma once

#include "base/image.h"
#include "restoration/odml/settings.h"

namespace fpdcalib::odml {

/// The stages of the filter and their planes, 14 bytes per pixel. Nothing carries over from one
/// frame to the next.
class CPipeline {
 public:
  /// `settings` must have passed CheckSettings.
  explicit CPipeline(Settings settings);

  Size GetSize() const { return settings_.mirror.GetSize(); }

  /// `frame` must have the pipeline's size.
  void Process(FrameView frame, bool finish);

 private:
  void DetectLines(const LineStage& stage, ConstFrameView frame);
  void RepairLines(const LineStage& stage, FrameView frame);
  void RemoveRowNoise(const NoiseStage& stage, FrameView frame);

  Settings settings_;
  Image<double> residualPlane_;
  Frame workFrame_;  ///< The frame with its lines filled in.
  Map lineMask_;
  Map resultMask_;  ///< The defects of the W stage; scratch in the P stage.
  Map scratchMask_;
  Map saturationMask_;
};

}  // namespace fpdcalib::odml
