#include "restoration/grid/grid_module.h"

#include <memory>
#include <mutex>
#include <new>

#include "base/never_destroyed.h"
#include "restoration/grid/grid_detector.h"
#include "restoration/grid/grid_settings.h"
#include "restoration/grid/notch_filter.h"
#include "restoration/grid/wavelet_filter.h"

namespace fpdcalib {
namespace {

std::unique_ptr<grid::IGridFilter> MakeFilter(const grid::GridSettings& settings) {
  switch (settings.filter) {
    case grid::Filter::Plain:
      return grid::MakePlainFilter(settings);
    case grid::Filter::Bordered:
      return grid::MakeBorderedFilter(settings);
    case grid::Filter::Padded:
      return grid::MakePaddedFilter(settings);
    default:
      return grid::MakeBothAxesFilter(settings);
  }
}

/// Everything that a frame needs, made at the set-up.
struct GridModuleState {
  explicit GridModuleState(const grid::GridSettings& resolved)
      : settings(resolved), detector(settings), filter(MakeFilter(settings)) {}

  const grid::GridSettings settings;
  grid::CGridDetector detector;
  const std::unique_ptr<grid::IGridFilter> filter;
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

bool Fits(const GridModuleState& state, ConstFrameView frame) {
  return !frame.Empty() && frame.GetSize() == state.settings.frameSize;
}

}  // namespace

bool SetUpGridModule(Size frameSize, const GridModuleParams& params) {
  const std::scoped_lock guard(TheModule().lock);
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
  if (state != nullptr && Fits(*state, frame)) state->detector.Detect(frame);
}

GridOutcome ApplyGridSuppression(FrameView frame) {
  const std::scoped_lock guard(TheModule().lock);
  GridModuleState* const state = TheModule().state.get();
  if (state == nullptr) return GridOutcome::ModuleOff;
  if (!Fits(*state, frame)) return GridOutcome::WrongGeometry;

  const grid::GridPattern pattern = state->detector.Detect(frame);
  if (pattern.direction != grid::Direction::None) {
    state->filter->SuppressGridLines(frame.Sub(state->settings.region), pattern);
  }
  return GridOutcome::Filtered;
}

void FreeGridModule() {
  const std::scoped_lock guard(TheModule().lock);
  TheModule().state.reset();
}

}  // namespace fpdcalib
