#pragma once

#include "correction/generation/lag_template.h"
#include "support/detector.h"
#include "support/input.h"

namespace fpdcalib::fuzz {

inline constexpr Size kLeastLagSize{
    2 * kLagBlockWidth, 2 * kLagEdgeRows + (kLagFrameCount - 1) * (kLagLineSpacing + 1)};

/// Gives the host sound attributes of one acquisition mode.
void ChooseAcquisition(Input& input, test::Detector& detector);

/// Gives one attribute any value.
void ChangeAttribute(Input& input, test::RecordingHost& host);

/// Writes the three INI files: settings that suit a small frame, then any keys with any values.
void WriteConfiguration(Input& input, const test::Detector& detector);

}  // namespace fpdcalib::fuzz
