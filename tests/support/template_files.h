// Writes template files as a calibration series would. A failure throws.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/image.h"
#include "config/templates/common_template_file.h"
#include "config/templates/defect_template_file.h"
#include "config/templates/gain_template_file.h"

namespace fpdcalib::test {

// Turns a result code into an exception, so a writer below stops at its first failed step and
// never goes on to save after one.
inline void RequireOk(ResultCode result) {
  if (result != ResultCode::Ok) throw std::runtime_error("an operation failed");
}

/// One block per plane; the header has the size of the first.
inline void WriteOffsetTemplate(const std::wstring& path, const std::vector<Frame>& planes) {
  CCommonTemplateFile file(kOffsetTypeName);
  // Reads the first plane unchecked, so `planes` must not be empty.
  RequireOk(file.SetData(planes[0].GetSize(), {planes[0].Bytes()}));
  // Starts at 1 because plane 0 went in through SetData; three planes add two blocks here.
  for (size_t i = 1; i < planes.size(); ++i) file.GetBlocks().emplace_back(planes[i].Bytes());
  RequireOk(file.Save(path, true));
}

struct GainPlane {
  Frame pixels;
  uint16_t target;
};

inline void WriteGainTemplate(const std::wstring& path, const std::vector<GainPlane>& points) {
  CGainTemplateFile file;
  // Narrowed to 16 bits: 65536 points would give a count of 0.
  file.SetPlaneCount(static_cast<uint16_t>(points.size()));
  RequireOk(file.Init(points[0].pixels.GetSize()));
  for (size_t i = 0; i < points.size(); ++i) {
    // Members of the point other than `target` keep their defaults.
    file.SetPoint(i, {.target = points[i].target});
    RequireOk(file.SetPlane(i, points[i].pixels.Bytes()));
  }
  RequireOk(file.Save(path, true));
}

/// The line flags follow from `map`.
inline void WriteDefectTemplate(const std::wstring& path, const Map& map, bool lowerHalf = false) {
  using Flags = std::vector<uint8_t>;
  CDefectTemplateFile file;
  // The flag vectors hold zeros, sized by rows, then columns. A map 4 wide and 3 high gives 3, 4
  // and, for the last, 4 with `lowerHalf` or else 0.
  RequireOk(
      file.Init(map, Flags(map.Height()), Flags(map.Width()), Flags(lowerHalf ? map.Width() : 0)));
  RequireOk(file.Save(path, true));
}

}  // namespace fpdcalib::test
