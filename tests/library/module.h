#pragma once

#include <stdexcept>

#include "fpdcalib/fpdcalib.h"

namespace fpdcalib::test {

/// The shared library, loaded at run time for as long as this object lives.
class Module {
 public:
  Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();

  /// Whether the library is in this process's memory.
  static bool IsLoaded();

  ICalibration* Create() const {
    return Find<decltype(CreateFpdCalibrationObj)>("CreateFpdCalibrationObj")();
  }
  void Destroy(ICalibration* calibration) const {
    Find<decltype(DestroyFpdCalibrationObj)>("DestroyFpdCalibrationObj")(calibration);
  }

 private:
  static void* Load();
  void* Address(const char* name) const;

  template <class Function>
  Function* Find(const char* name) const {
    void* address = handle_ != nullptr ? Address(name) : nullptr;
    if (address == nullptr) throw std::runtime_error("cannot load " FPDCALIB_PATH);
    return reinterpret_cast<Function*>(address);
  }

  void* handle_ = Load();
};

}  // namespace fpdcalib::test
