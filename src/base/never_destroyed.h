#pragma once

namespace fpdcalib {

/// Holds process-wide state that must still be there when the host calls in from one of its own
/// static destructors. Declare it `constinit`, so that it is there for static constructors too.
template <class T>
union NeverDestroyed {
  constexpr NeverDestroyed() : value() {}
  ~NeverDestroyed() {}

  T* operator->() { return &value; }

  T value;
};

}  // namespace fpdcalib
