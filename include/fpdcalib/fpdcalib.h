// fpdcalib: image calibration for X-ray flat panel detectors. This header brings in everything a
// host needs.
#pragma once

#include "fpdcalib/calibration.h"
#include "fpdcalib/correct_option.h"
#include "fpdcalib/host.h"
#include "fpdcalib/host_attribute.h"
#include "fpdcalib/image_info.h"
#include "fpdcalib/result_code.h"

#if !defined(_WIN32)
#define FPDCALIB_API __attribute__((visibility("default")))
#elif defined(FPDCALIB_BUILDING)
#define FPDCALIB_API __declspec(dllexport)
#else
#define FPDCALIB_API
#endif

extern "C" {

/// A new calibration object, not yet initialised; null when there is no memory for it. Opens no
/// file and starts no thread.
FPDCALIB_API fpdcalib::ICalibration* CreateFpdCalibrationObj();

/// Ends the object's series, joins its threads and frees it. Its host must still be alive. Null and
/// objects that this library did not create are ignored.
///
/// The OD_ML and grid filters are shared by all objects of the process and are switched off here;
/// the others get them back with their next PrepareCorrection.
FPDCALIB_API void DestroyFpdCalibrationObj(fpdcalib::ICalibration* calibration);
}
