/*
 * Reports 0, which makes MeasureAgainstOpenCv fall back to frame copies.
 */
#include "support/reference_panel.h"

namespace fpdcalib::bench {

double OpenCvMilliseconds(const ReferencePanel& /*panel*/) { return 0; }

}  // namespace fpdcalib::bench
