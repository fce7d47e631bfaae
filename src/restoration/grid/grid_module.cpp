/*
 * Keeps one grid filter for the whole process behind one lock. A set-up resolves the parameters
 * and builds a state for a single frame size; detection and suppression then run on that state,
 * whose detector remembers frequencies from call to call. The lock is not recursive, so the four
 * public functions must not call one another, and the helpers expect it to be held.
 */
#include "restoration/grid/grid_module.h"

#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "base/never_destroyed.h"
#include "restoration/grid/grid_detector.h"
#include "restoration/grid/grid_settings.h"
#include "restoration/grid/notch_filter.h"
#include "restoration/grid/wavelet_filter.h"

namespace fpdcalib {
namespace {

using grid::Filter;
using grid::NotchShape;

/// Everything that a frame needs, made at the set-up. Only the filter of the mode is there.
struct GridModuleState {
  // The detector keeps a reference to the settings, so it gets the member and not `resolved`,
  // which may go after the construction.
  explicit GridModuleState(const grid::GridSettings& resolved)
      : settings(resolved), detector(settings) {
    if (settings.filter == Filter::Plain || settings.filter == Filter::Bordered) {
      notch.emplace(settings);
    } else if (settings.filter == Filter::Padded) {
      padded.emplace(settings.RegionSize());
    } else {
      bothAxes.emplace(settings);
    }
  }

  // Must stay declared before `detector`, since members are built in this order. The state must
  // also stay at one address, as a moved one would leave the detector referring to the old
  // settings.
  const grid::GridSettings settings;
  grid::CGridDetector detector;
  std::optional<grid::CNotchFilter> notch;
  std::optional<grid::CPaddedFilter> padded;
  std::optional<grid::CBothAxesFilter> bothAxes;
};

struct GridModule {
  /// Also serialises the calls to FFTW's planner.
  std::mutex lock;
  /// Null while the module is off.
  std::unique_ptr<GridModuleState> state;
};

GridModule& TheModule() {
  static NeverDestroyed<GridModule> holder;
  return holder.value;
}

// The rectangles in the settings were computed for this one size and could reach outside a smaller
// frame.
bool Fits(const GridModuleState& state, ConstFrameView frame) {
  return !frame.Empty() && frame.GetSize() == state.settings.frameSize;
}

// Each case uses the filter that the constructor of GridModuleState made for it. The two must
// change together, or an empty optional is dereferenced.
void Suppress(GridModuleState& state, FrameView frame, const grid::GridPattern& pattern) {
  const FrameView region = frame.Sub(state.settings.region);
  switch (state.settings.filter) {
    case Filter::Plain:
      return state.notch->SuppressGridLines(region, pattern);
    case Filter::Bordered:
      return state.notch->SuppressGridLinesWithBorder(region, pattern);
    case Filter::Padded:
      return state.padded->SuppressGridLinesPadded(region, pattern);
    case Filter::RationalWavelet:
      return state.bothAxes->SuppressGridLinesBothAxes(region, pattern, NotchShape::Rational);
    case Filter::GaussianWavelet:
      return state.bothAxes->SuppressGridLinesBothAxes(region, pattern, NotchShape::Gaussian);
  }
}

}  // namespace

bool SetUpGridModule(Size frameSize, const GridModuleParams& params) {
  const std::scoped_lock guard(TheModule().lock);
  // Comes first, so that each failure below leaves the module off and the old buffers are freed
  // before new ones are allocated.
  TheModule().state.reset();
  const std::optional<grid::GridSettings> settings = grid::ResolveGridSettings(frameSize, params);
  if (!settings) return false;
  try {
    TheModule().state = std::make_unique<GridModuleState>(*settings);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void DetectGridFrequencies(ConstFrameView frame) {
  const std::scoped_lock guard(TheModule().lock);
  GridModuleState* const state = TheModule().state.get();
  // The pattern is dropped here; what lasts is the frequencies that the detector stores.
  if (state != nullptr && Fits(*state, frame)) state->detector.Detect(frame);
}

GridOutcome ApplyGridSuppression(FrameView frame) {
  const std::scoped_lock guard(TheModule().lock);
  GridModuleState* const state = TheModule().state.get();
  if (state == nullptr) return GridOutcome::ModuleOff;
  if (!Fits(*state, frame)) return GridOutcome::WrongGeometry;

  const grid::GridPattern pattern = state->detector.Detect(frame);
  // The filters require a direction, so a frame without a pattern skips them and still counts as
  // Filtered.
  if (pattern.direction != grid::Direction::None) Suppress(*state, frame, pattern);
  return GridOutcome::Filtered;
}

void FreeGridModule() {
  const std::scoped_lock guard(TheModule().lock);
  TheModule().state.reset();
}

}  // namespace fpdcalib
