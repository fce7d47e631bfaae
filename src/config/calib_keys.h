// Which key fills which configuration value, and the limits of the values.
#pragma once

#include "config/calib_values.h"
#include "config/key_reader.h"

namespace fpdcalib {

/// One pass over the keys of "calib.ini" outside section "defect".
void ReadKeys(const CKeyPass& pass, CalibValues& config);
void ApplyLimits(CalibValues& config);

/// One pass over the keys of section "defect" that are not the defect finder's.
void ReadKeys(const CKeyPass& pass, DefectGenConfig& config);
void ApplyLimits(DefectGenConfig& config);

/// One pass over the keys of "gr.ini", with their limits.
void ReadKeys(const CKeyPass& pass, GrConfig& config);

}  // namespace fpdcalib
