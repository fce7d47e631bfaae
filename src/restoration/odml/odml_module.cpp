#include "restoration/odml/odml_module.h"

#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "restoration/odml/pipeline.h"

namespace fpdcalib {
namespace {

struct OdMlModuleState {
  std::mutex mutex;
  std::optional<odml::CPipeline> pipeline;  ///< Absent while the module is off.
};

/// Never destroyed: a host may release its calibration object from a static destructor that runs
/// after the library's own.
OdMlModuleState& State() {
  static union Immortal {
    Immortal() : state() {}
    ~Immortal() {}
    OdMlModuleState state;
  } immortal;
  return immortal.state;
}

}  // namespace

OdMlSetUpResult SetUpOdMlModule(Size size, const OdMlParams& params) {
  OdMlModuleState& state = State();
  const std::scoped_lock lock(state.mutex);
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
