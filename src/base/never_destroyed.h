#pragma once

namespace fpdcalib {

/// Holds process-wide state that must still be there when the host calls in from one of its own
/// static destructors. Make it a static of a function, so that it is there for static constructors
/// too: `constinit` would not do for a mutex, whose constructor is not constexpr under MinGW.
template <class T>
union NeverDestroyed {
  constexpr NeverDestroyed() : value() {}
  ~NeverDestroyed() {}

  T value;
};

}  // namespace fpdcalib
