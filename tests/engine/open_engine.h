#pragma once

#include "engine/kivo_calibration.h"
#include "support/detector.h"

namespace fpdcalib::test {

/// Reaches what the object from the factory never runs: every frame takes the paths of the engine
/// class, with its own ghost correction, and the steps that nothing calls are public.
class OpenEngine : public CKivoCalibration {
 public:
  /// Takes the place of the detector's object, which must not be initialised yet. The factory's
  /// `DestroyFpdCalibrationObj` leaves objects of other classes alone, so this one is deleted here.
  static OpenEngine& InstallIn(Detector& detector) {
    auto engine = std::make_unique<OpenEngine>();
    OpenEngine& installed = *engine;
    detector.calibration = decltype(detector.calibration)(
        engine.release(), [](ICalibration* object) { delete object; });
    return installed;
  }

  void PushImage(uint16_t* image, uint32_t bytes, ImageInfo* info) override {
    CCalibration::PushImage(image, bytes, info);  // NOLINT(bugprone-parent-virtual-call)
  }
  ResultCode ApplyTavikCalibration(FrameView image) override {
    return CCalibration::ApplyTavikCalibration(image);  // NOLINT(bugprone-parent-virtual-call)
  }

  using CCalibration::BenchmarkThreads;
  using CCalibration::CheckTwoPointers;
  using CCalibration::config_;
  using CCalibration::defectFind_;
  using CCalibration::ReloadDefectConfig;
  using CCalibration::WaitGainFileSaved;
  using CKivoCalibration::ApplyMicrophonyCalibration;
};

}  // namespace fpdcalib::test
