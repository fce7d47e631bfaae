/*
 * Binds the library handle to dlopen, and tests for the library without loading it.
 */
#include <dlfcn.h>

#include "library/module.h"

namespace fpdcalib::test {

void* Module::Load() { return dlopen(FPDCALIB_PATH, RTLD_NOW); }

Module::~Module() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool Module::IsLoaded() {
  void* handle = dlopen(FPDCALIB_PATH, RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD still adds a reference, which must be given back.
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

void* Module::Address(const char* name) const { return dlsym(handle_, name); }

}  // namespace fpdcalib::test
