/*
 * Times the main path's arithmetic in OpenCV, as a yardstick.
 */
#include <opencv2/core.hpp>

#include "support/reference_panel.h"

namespace fpdcalib::bench {
namespace {

// Wraps the frame's pixels without copying, so the result must only be read.
cv::Mat ToMat(const Frame& frame) {
  return {frame.Height(), frame.Width(), CV_16UC1, const_cast<uint16_t*>(frame.Data())};
}

}  // namespace

double OpenCvMilliseconds(const ReferencePanel& panel) {
  const cv::Mat raw = ToMat(panel.raw);
  const cv::Mat offset = ToMat(panel.offset);
  const cv::Mat gain = ToMat(panel.gain) - ReferencePanel::kBase;
  cv::Mat work = raw.clone();
  return MedianMilliseconds(41, [&] {
    // With offset 800 and gain 8000, raw 9000 gives 8300, and 15000 gives 14300, clipped to 13000.
    cv::subtract(raw, offset, work);
    cv::divide(work, gain, work, ReferencePanel::kGainTarget - ReferencePanel::kBase);
    cv::add(work, ReferencePanel::kBase, work);
    cv::min(work, ReferencePanel::kClip, work);
  });
}

}  // namespace fpdcalib::bench
