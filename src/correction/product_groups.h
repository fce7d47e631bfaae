// What differs between the detector products, beyond their record in the product table.
#pragma once

#include <cstdint>

#include "fpdcalib/host_attribute.h"

namespace fpdcalib {

enum class ProductGroup {
  /// Has a pre-offset template for each mode word and mode parameter.
  A,
  /// Models its dark level over time, in a factor matrix.
  C,
  /// In group C, except in continuous acquisition.
  ConditionalC,
  /// Its pre-offset template has a plane for each of three dark intervals.
  ThreePlanes,
  /// Subtracts the pre-offset template on top of a preceding dark frame.
  DarkAndTemplate,
  /// Sends the dark frame ahead of the light frame in the second preparation acquisition.
  DarkFirst,
  /// Reports the coordinates of its defects by default.
  DefectDetail,
};

bool IsInGroup(int productId, ProductGroup group);

/// The host attributes that describe how frames are acquired.
struct Acquisition {
  uint32_t mode = 0;            ///< HostAttribute::AcquisitionMode
  uint32_t subMode = 0;         ///< HostAttribute::AcquisitionSubMode
  uint32_t expLineSubMode = 0;  ///< HostAttribute::ExpLineSubMode
  uint32_t modeWord = 0;        ///< HostAttribute::ModeWord
  uint32_t modeParameter = 0;   ///< HostAttribute::FramePeriod

  bool IsExpLineMode() const { return mode == AcquisitionMode::ExposureLine; }
  bool IsContinuous() const { return modeWord == ModeWord::Continuous; }
  /// The second preparation acquisition ("prepacq2").
  bool IsPrepAcq2() const { return mode == AcquisitionMode::Prepared && subMode == 1; }
  bool HasDynamicExpLine() const {
    return expLineSubMode == ExpLineSubMode::DynamicInterleaved ||
           expLineSubMode == ExpLineSubMode::DynamicBands;
  }
};

/// Where the dark level of a frame comes from, and so which way the frame takes through the engine.
enum class OffsetType : uint32_t {
  /// The pre-offset template.
  Default = 0,
  /// Takes the place of LightFirst and DarkFirst while a pre-offset template is being made.
  PreOffsetSeries = 1,
  /// A dark frame that follows the light frame.
  LightFirst = 2,
  /// A dark frame that precedes the light frame.
  DarkFirst = 3,
  ExpLine = 4,
};

OffsetType DetermineOffsetType(int productId, const Acquisition& acquisition,
                               bool forPreOffsetSeries);

inline bool IsDefectDetailProduct(int productId) {
  return IsInGroup(productId, ProductGroup::DefectDetail);
}

}  // namespace fpdcalib
