/*
 * Guards the one pipeline of the process with a mutex, which set-up, release and filtering each
 * hold from start to end. Releasing the module therefore waits for a frame in progress.
 */
#include "restoration/odml/odml_module.h"

#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "base/never_destroyed.h"
#include "restoration/odml/pipeline.h"

namespace fpdcalib {
namespace {

struct OdMlModuleState {
  std::mutex mutex;
  std::optional<odml::CPipeline> pipeline;  ///< Absent while the module is off.
};

// The state is created on first use and never destroyed, so that calls during process exit still
// find a working mutex.
OdMlModuleState& State() {
  static NeverDestroyed<OdMlModuleState> holder;
  return holder.value;
}

}  // namespace

OdMlSetUpResult SetUpOdMlModule(Size size, const OdMlParams& params) {
  OdMlModuleState& state = State();
  const std::scoped_lock lock(state.mutex);
  // Frees the old planes before new ones are allocated, so that both never exist at once. It also
  // leaves the module off if a check or an allocation fails below.
  state.pipeline.reset();
  try {
    odml::Settings settings = odml::MakeSettings(size, params);
    const OdMlSetUpResult result = odml::CheckSettings(settings);
    if (result == OdMlSetUpResult::Ready) state.pipeline.emplace(std::move(settings));
    return result;
  } catch (const std::bad_alloc&) {
    return OdMlSetUpResult::OutOfMemory;
  }
}

void FreeOdMlModule() {
  OdMlModuleState& state = State();
  const std::scoped_lock lock(state.mutex);
  state.pipeline.reset();
}

OdMlFrameResult ProcessOdMlFrame(FrameView frame, bool finish) {
  OdMlModuleState& state = State();
  const std::scoped_lock lock(state.mutex);
  if (!state.pipeline) return OdMlFrameResult::ModuleOff;
  if (frame.GetSize() != state.pipeline->GetSize()) return OdMlFrameResult::WrongGeometry;
  state.pipeline->Process(frame, finish);
  return OdMlFrameResult::Filtered;
}

}  // namespace fpdcalib
