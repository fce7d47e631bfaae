/*
 * Sets up the correction methods for a benchmark by writing a panel's templates to a temporary
 * folder and loading them from there.
 */
#pragma once

#include "correction/calibration_methods.h"
#include "support/reference_panel.h"
#include "support/temp_folder.h"

namespace fpdcalib::bench {

inline constexpr int k16BitProduct = 119;
inline constexpr int k14BitProduct = 29;

/// The correction methods in the default configuration, with the templates of a panel loaded.
struct LoadedMethods {
  LoadedMethods(const ReferencePanel& panel, int product, int gainPoints) {
    // Lives only until the constructor ends, so all templates are loaded here.
    const test::TempFolder folder;
    folder.MakeFolder(L"Correct/Default");
    panel.WriteTemplates(folder.Path(L"Correct/Default/"), gainPoints);

    using test::RequireOk;
    RequireOk(methods.SetSize({0, 0, ReferencePanel::kSize, ReferencePanel::kSize}, product, 0));
    RequireOk(methods.PrepareCorrection({}, folder.Path(), L"", true));
    RequireOk(methods.LoadPreOffsetTemplate());
    RequireOk(methods.LoadGainTemplate());
    RequireOk(methods.LoadDefectTemplate(true));
  }

  // Declared before `methods`, since members are initialized in that order and `methods` is
  // constructed from it.
  const CalibValues config;
  CCalibrationMethods methods{false, config};
};

}  // namespace fpdcalib::bench
