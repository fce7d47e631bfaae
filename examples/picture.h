#pragma once

#include <filesystem>

#include "panel.h"

namespace demo {

/// Writes `frame` as a grey PNG whose black and white leave out its extreme values. Throws when the
/// file cannot be written.
void WritePicture(const Pixels& frame, const std::filesystem::path& path);

}  // namespace demo
