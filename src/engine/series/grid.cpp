// The grid series keeps nothing of its own: the template is the last frame that was pushed.
#include "engine/calibration.h"
#include "engine/raw_file.h"

namespace fpdcalib {

ResultCode CCalibration::PrepareGridTemplate() {
  return Guarded(L"Failed to prepare for generation of grid template...(%d)", [&] {
    Abort();
    RequireReady();
    BeginSeries(GenerationKind::Grid);
    log_.info(L"Prepared for generation of grid template.");
  });
}

ResultCode CCalibration::GenerateGridTemplate() {
  return Guarded(L"Failed to generate grid template...(%d)", [&] {
    RequireSeries(GenerationKind::Grid);
    Check(SaveRawFile(frames_.work, GridTemplatePath()));
    state_ = CalibrationState::Generated;
    log_.info(L"Generated grid template.");
  });
}

}  // namespace fpdcalib
