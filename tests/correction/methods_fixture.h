#pragma once

#include <gtest/gtest.h>

#include <string>

#include "correction/calibration_methods.h"
#include "support/frames.h"
#include "support/temp_folder.h"
#include "support/template_files.h"

namespace fpdcalib::test {

/// A 16-bit product that belongs to no group.
inline constexpr int kPlainProduct = 119;

/// A CCalibrationMethods with the default configuration, and a work folder with the subset "A".
class MethodsTest : public testing::Test {
 protected:
  MethodsTest() {
    folder_.MakeFolder(L"Correct/A");
    folder_.MakeFolder(L"Correct/Default");
  }

  static FrameGeometry FullFrame(Size size) { return {0, 0, size, size}; }

  void Prepare(CCalibrationMethods& methods, const FrameGeometry& geometry, int product,
               const Acquisition& acquisition) {
    ASSERT_EQ(methods.SetSize(geometry, product, 0), ResultCode::Ok);
    ASSERT_EQ(methods.PrepareCorrection(acquisition, folder_.Path(), L"A", false), ResultCode::Ok);
  }
  void Prepare(const FrameGeometry& geometry, int product = kPlainProduct,
               const Acquisition& acquisition = {}) {
    Prepare(methods_, geometry, product, acquisition);
  }

  std::wstring InSubset(const std::wstring& name) const {
    return folder_.Path(L"Correct/A/" + name);
  }
  std::wstring InDefault(const std::wstring& name) const {
    return folder_.Path(L"Correct/Default/" + name);
  }

  TempFolder folder_;
  CalibValues config_;
  CCalibrationMethods methods_{false, config_};
};

}  // namespace fpdcalib::test
