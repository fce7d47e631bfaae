#include <atomic>
#include <cstring>

#include "engine/kivo_calibration.h"
#include "fpdcalib/fpdcalib.h"

namespace {

/// The factory's objects are told from others by their virtual table. A dynamic_cast would crash on
/// an object from another compiler, or from a host built without type information.
constinit std::atomic<const void*> ownVirtualTable = nullptr;

/// Every compiler puts its address at the start of an interface.
const void* VirtualTableOf(const void* object) {
  const void* table = nullptr;
  std::memcpy(&table, object, sizeof table);
  return table;
}

}  // namespace

fpdcalib::ICalibration* CreateFpdCalibrationObj() {
  try {
    fpdcalib::ICalibration* calibration = new fpdcalib::CKivoCalibration;
    ownVirtualTable = VirtualTableOf(calibration);
    return calibration;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void DestroyFpdCalibrationObj(fpdcalib::ICalibration* calibration) {
  if (calibration != nullptr && VirtualTableOf(calibration) == ownVirtualTable) delete calibration;
}
