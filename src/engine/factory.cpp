#include "engine/kivo_calibration.h"
#include "fpdcalib/fpdcalib.h"

fpdcalib::ICalibration* CreateFpdCalibrationObj() {
  try {
    return new fpdcalib::CKivoCalibration;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void DestroyFpdCalibrationObj(fpdcalib::ICalibration* calibration) {
  delete dynamic_cast<fpdcalib::CKivoCalibration*>(calibration);
}
