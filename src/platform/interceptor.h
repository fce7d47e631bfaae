#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fpdcalib {

/// Stands between the platform layer and the system. The library runs with this class as it is,
/// which changes nothing; tests derive from it to skip waits and to inject faults.
class CInterceptor {
 public:
  enum class FileStep { Create, Write, Flush, Rename };

  virtual ~CInterceptor() = default;

  /// Asked before each step of writing the file `path`; false makes the step fail.
  virtual bool AllowFileStep(FileStep /*step*/, const std::wstring& /*path*/) { return true; }
  /// False makes the start of a thread fail.
  virtual bool AllowThreadStart() { return true; }
  /// False returns from the wait at once.
  virtual bool AllowSleep(uint32_t /*milliseconds*/) { return true; }
  /// False selects the scalar form of every kernel.
  virtual bool AllowVectorCode() { return true; }
  virtual uint32_t TickCountMs(uint32_t actual) { return actual; }
};

/// The interceptor in force.
CInterceptor& Interceptor();

/// Puts `interceptor` in force for all threads; null restores the neutral one.
void SetInterceptor(CInterceptor* interceptor);

}  // namespace fpdcalib
