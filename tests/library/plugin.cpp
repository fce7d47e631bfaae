/*
 * Keeps a working session in a static, which outlives the starting call.
 */
#include <optional>

#include "library/session.h"

namespace fpdcalib::test {
namespace {

std::optional<Session> session;

}  // namespace

void StartPluginSession() { session.emplace("plugin", L"plugin").CalibrateAndCorrect(); }

}  // namespace fpdcalib::test
