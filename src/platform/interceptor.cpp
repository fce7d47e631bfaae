#include "platform/interceptor.h"

#include <atomic>

namespace fpdcalib {
namespace {

/// Never destroyed, because a host may still call in from its own static destructors.
union Neutral {
  constexpr Neutral() : interceptor() {}
  ~Neutral() {}
  CInterceptor interceptor;
};

constinit Neutral neutral;
constinit std::atomic<CInterceptor*> inForce = &neutral.interceptor;

}  // namespace

CInterceptor& Interceptor() { return *inForce; }

void SetInterceptor(CInterceptor* interceptor) {
  inForce = interceptor != nullptr ? interceptor : &neutral.interceptor;
}

}  // namespace fpdcalib
