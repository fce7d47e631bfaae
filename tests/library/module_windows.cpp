/*
 * Binds the library handle to the Win32 loader.
 */
#include <windows.h>

#include "library/module.h"

namespace fpdcalib::test {

void* Module::Load() { return LoadLibraryW(L"" FPDCALIB_PATH); }

Module::~Module() { FreeLibrary(static_cast<HMODULE>(handle_)); }

// GetModuleHandleW adds no reference, so there is nothing to give back here.
bool Module::IsLoaded() { return GetModuleHandleW(L"fpdcalib.dll") != nullptr; }

void* Module::Address(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace fpdcalib::test
