/*
 * Looks products up in fixed lists and derives from them, together with the acquisition settings,
 * where a frame's dark level comes from. IsInGroup searches the list of one group.
 * DetermineOffsetType is a chain of rules in which the first match returns, so their order is part
 * of the result. No state is kept, and a product that no special rule catches falls through to the
 * general ones at the end.
 */
#include "correction/product_groups.h"

#include <algorithm>
#include <span>

namespace fpdcalib {
namespace {

constexpr int kGroupA[] = {6,   46,  47,  48,  49,  50,  56,  64,  65,  66,  68,  73,  74,
                           75,  87,  90,  96,  97,  99,  102, 104, 108, 125, 130, 131, 133,
                           135, 136, 137, 138, 139, 142, 155, 156, 159, 168, 169, 170, 171};
constexpr int kGroupC[] = {32, 37, 39, 41, 42, 45, 51, 52, 59,  60,
                           62, 72, 80, 85, 88, 91, 92, 93, 101, 150};
// Being listed here is not the whole condition: IsInGroup does not see the acquisition, so its
// caller has to check for continuous mode.
constexpr int kConditionalC[] = {61, 98, 109, 123, 166, 167};
constexpr int kThreePlanes[] = {41, 42, 53, 85, 92, 93, 101, 109, 123, 128, 150, 166, 167};
constexpr int kDarkAndTemplate[] = {32, 37, 59, 62};
constexpr int kDarkFirst[] = {32, 37, 38, 45, 59, 62, 72};
constexpr int kDefectDetail[] = {12,  56,  61,  64,  65,  68,  98,  108, 109,
                                 125, 130, 131, 136, 168, 169, 170, 171};

// Exceptions to the offset type that a product's group or the acquisition mode would give.
constexpr int kNeverDarkFirst[] = {109};
constexpr int kDefaultUnlessContinuous[] = {61, 98};
constexpr int kLightFirstInInnerMode[] = {51, 52};
constexpr uint32_t kLightFirstModeWordOfGroupA = 4;

std::span<const int> Members(ProductGroup group) {
  switch (group) {
    case ProductGroup::A:
      return kGroupA;
    case ProductGroup::C:
      return kGroupC;
    case ProductGroup::ConditionalC:
      return kConditionalC;
    case ProductGroup::ThreePlanes:
      return kThreePlanes;
    case ProductGroup::DarkAndTemplate:
      return kDarkAndTemplate;
    case ProductGroup::DarkFirst:
      return kDarkFirst;
    case ProductGroup::DefectDetail:
      return kDefectDetail;
  }
  // Reached only with a value outside the enum; the empty span then makes IsInGroup false.
  return {};
}

bool IsAmong(int productId, std::span<const int> products) {
  return std::ranges::find(products, productId) != products.end();
}

}  // namespace

bool IsInGroup(int productId, ProductGroup group) { return IsAmong(productId, Members(group)); }

OffsetType DetermineOffsetType(int productId, const Acquisition& acquisition,
                               bool forPreOffsetSeries) {
  const auto paired = [&](bool darkFirst) {
    if (forPreOffsetSeries) return OffsetType::PreOffsetSeries;
    return darkFirst ? OffsetType::DarkFirst : OffsetType::LightFirst;
  };
  if (IsAmong(productId, kGroupA)) {
    // `forPreOffsetSeries` has no effect on this group, because `paired` is not used.
    return acquisition.modeWord == kLightFirstModeWordOfGroupA ? OffsetType::LightFirst
                                                               : OffsetType::Default;
  }
  if (IsAmong(productId, kThreePlanes)) {
    // In prepacq2 product 41 gets DarkFirst but 109 LightFirst; in other modes both get
    // LightFirst.
    return paired(acquisition.IsPrepAcq2() && !IsAmong(productId, kNeverDarkFirst));
  }
  // Has to precede the prepacq2 test, which would otherwise give product 61 LightFirst.
  if (IsAmong(productId, kDefaultUnlessContinuous) && !acquisition.IsContinuous()) {
    return OffsetType::Default;
  }
  if (acquisition.mode == AcquisitionMode::Inner && IsAmong(productId, kLightFirstInInnerMode))
    return paired(false);
  if (acquisition.IsPrepAcq2()) return paired(IsAmong(productId, kDarkFirst));
  return acquisition.IsExpLineMode() ? OffsetType::ExpLine : OffsetType::Default;
}

}  // namespace fpdcalib
