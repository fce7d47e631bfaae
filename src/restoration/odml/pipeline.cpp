/*
 * Runs the stages of the filter over one frame, in place, using planes allocated once. Lines are
 * detected on the incoming frame, but repaired before or after the row noise is removed, as the
 * settings say. The stages share the residual plane and two masks as scratch, while the line mask
 * must survive from detection to repair.
 */
#include "restoration/odml/pipeline.h"

#include <utility>

#include "base/parallel.h"
#include "restoration/odml/line_repair.h"

namespace fpdcalib::odml {

CPipeline::CPipeline(Settings settings) : settings_(std::move(settings)) {
  // The first touch of fresh memory is slow, so it happens here and not in the first frame, and on
  // two threads with about half of it each.
  RunOnThreads(2, [this](int half) {
    // The residual takes 8 bytes per pixel; the work frame and four masks take 2 + 4 = 6.
    if (half == 0) {
      residualPlane_ = Image<double>(GetSize());
      return;
    }
    workFrame_ = Frame(GetSize());
    for (Map* mask : {&lineMask_, &resultMask_, &scratchMask_, &saturationMask_}) {
      *mask = Map(GetSize());
    }
  });
}

void CPipeline::Process(FrameView frame, bool finish) {
  const auto& lines = settings_.lines;
  const auto& noise = settings_.noise;
  if (!lines && !noise) return;

  const uint16_t clipValue = finish ? DetectOdMlSaturationValue(settings_.saturation, frame) : 0;
  // The marks must be taken before the stages change the pixel values. A clip value of 0 means
  // that there is nothing to restore.
  if (clipValue != 0) MarkSaturated(frame, clipValue, saturationMask_);

  if (lines) DetectLines(*lines, frame);
  if (lines && settings_.repairLinesFirst) RepairLines(*lines, frame);
  if (noise) RemoveRowNoise(*noise, frame);
  if (lines && !settings_.repairLinesFirst) RepairLines(*lines, frame);

  if (clipValue != 0) RestoreSaturated(saturationMask_, clipValue, frame);
}

void CPipeline::DetectLines(const LineStage& stage, ConstFrameView frame) {
  const CMirror& mirror = settings_.mirror;
  const auto detect = [&](const LineDetection& detection, ConstFrameView image) {
    RunOdMlFilterPass(mirror, detection.filter, image, residualPlane_);
    DetectOdMlLineDefects(mirror, detection.search, residualPlane_, lineMask_);
  };
  // Detection only adds marks, so those of the previous frame must go first.
  FillPixels(lineMask_.View(), 0);
  detect(stage.first, frame);
  // A strong line hides a weaker one next to it until it is filled in.
  FillOdMlLineDefects(lineMask_, frame, workFrame_);
  detect(stage.second, workFrame_);

  if (const auto& points = stage.points) {
    // The points are sought in the frame itself again, not in the filled copy, and the second pass
    // filters the residual in place.
    RunOdMlFilterPass(mirror, points->filter, frame, residualPlane_);
    RunOdMlResidualFilterPass(mirror, points->residualFilter, residualPlane_);
    DetectOdMlPointDefects(mirror, points->search, points->window, residualPlane_, lineMask_,
                           resultMask_, scratchMask_);
  }
}

void CPipeline::RepairLines(const LineStage& stage, FrameView frame) {
  // The copy made during detection is out of date: the mask has gained marks since, and noise
  // removal may have changed the frame.
  FillOdMlLineDefects(lineMask_, frame, workFrame_);
  RemoveOdMlLineOffsets(lineMask_, workFrame_, stage.offsetWindow, frame);
}

void CPipeline::RemoveRowNoise(const NoiseStage& stage, FrameView frame) {
  const CMirror& mirror = settings_.mirror;
  // Without masking, resultMask_ holds leftovers. That does no harm, because MakeNoiseStage leaves
  // masking out only in the mode IgnoreMask.
  if (const auto& masking = stage.masking) {
    RunOdMlFilterPass(mirror, masking->filter, frame, masking->threshold, resultMask_);
    FilterOdMlDefectMasks(mirror, masking->shapes, resultMask_, scratchMask_);
  }
  RunOdMlFilterPass(mirror, stage.filter, frame, residualPlane_);
  RunOdMlCorrectionPass(mirror, stage.correction, residualPlane_, resultMask_, frame);
}

}  // namespace fpdcalib::odml
