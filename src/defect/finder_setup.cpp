/*
 * Fills a record from the configuration and the state of the run, and separately works out where
 * the tiles of a panel meet. The setup is order-dependent: size and frame mode come before the
 * gain image, and dropped lines and margins before the key area and the adjusted margins, because
 * the helpers read them back from the record. The seam search touches no record and depends on its
 * input alone.
 */
#include "defect/finder_setup.h"

#include <algorithm>
#include <new>

#include "defect/margin_arithmetic.h"

namespace fpdcalib {
namespace {

constexpr uint32_t kTiledProducts[] = {87, 97, 104, 125};
constexpr uint32_t kTiledProductWithoutSubProduct6 = 104;
constexpr int kTilePitch = 751;
constexpr int kSubProduct6Seam = 1512;

/// On these the margins of WeakCut6 are mapped on their own, and are configurable only dark-first.
constexpr uint32_t kOwnWeakCut6Products[] = {32, 37, 59, 62};

bool IsOneOf(uint32_t productId, std::span<const uint32_t> products) {
  return std::ranges::find(products, productId) != products.end();
}

void AllocateGainImage(DefectFindConfig& record, bool wanted) {
  // The fresh vector discards the values of the last run, so the resize yields zeros and a failed
  // one leaves it empty.
  record.gainByDefect = std::vector<uint16_t>();
  try {
    if (wanted) record.gainByDefect.resize(record.size.Area() * (record.dualFrame ? 2 : 1));
  } catch (const std::bad_alloc&) {
    // The defect template matters more than its by-product.
  }
}

void SetDoses(DefectFindConfig& record, const DefectRunInput& run) {
  record.doseCount = run.doseCount;
  // Every dose has one frame except the highest: 3 doses with 8 frames give 1, 1, 8. A count
  // outside the capacity writes no entry.
  record.framesPerDose.fill(1);
  if (run.doseCount >= 1 && run.doseCount <= DefectFindConfig::doseCapacity) {
    record.framesPerDose[run.doseCount - 1] = run.framesOfHighestDose;
  }
}

Rect KeyArea(const DefectFindConfig& record, const CalibValues& config) {
  if (config.defectGenConfig.Cfg_EnableFullGainAreaDuringFindingDefect) {
    return Rect::Of(record.ReducedSize());
  }
  // Only the far sides move, by the number of dropped lines wherever these lie: a right side of
  // 3071 with 4 dropped columns becomes 3067.
  Rect area = config.gainKeyArea;
  area.right = SaturateCast<int>(area.right - std::ssize(record.dropped.columns));
  area.bottom = SaturateCast<int>(area.bottom - std::ssize(record.dropped.rows));
  return area;
}

void AdjustMargins(DefectFindConfig& record, const CalibValues& config, const DefectRunInput& run) {
  for (TestLayout& layout : record.layouts) {
    // The sum is mapped first and the margins come off afterwards, so a side can turn out
    // negative.
    layout.adjustedDummyLine =
        Subtract(run.effectiveMargins(Add(layout.dummyLine, config.dummyRect)), record.margins);
  }
  // Must follow the loop, whose value it replaces; neither `dummyRect` nor `record.margins` enters
  // here.
  if (IsOneOf(run.productId, kOwnWeakCut6Products)) {
    TestLayout& layout = record.layouts[kWeakCut6Layout];
    layout.adjustedDummyLine =
        run.effectiveMargins(run.darkFirst ? layout.dummyLine : kWeakCut6Border);
  }
  record.adjustedFullFieldEdge = run.effectiveMargins(record.fullFieldEdge);
}

}  // namespace

DroppedLines GetTileSeamColumns(const TileSeamInput& input) {
  DroppedLines lines;
  if (!IsOneOf(input.productId, kTiledProducts)) return lines;
  const auto addSeam = [&](int64_t fullFrameColumn) {
    const int64_t column = fullFrameColumn - input.roiX;
    if (column >= 0 && column < input.width) lines.columns.push_back(static_cast<int>(column));
  };
  // The single seam holds for binned frames too, while the regular pitch is used for unbinned ones
  // only.
  if (input.isSubProduct6 && input.productId != kTiledProductWithoutSubProduct6) {
    addSeam(kSubProduct6Seam);
  } else if (!input.binned) {
    const int64_t end = int64_t{input.roiX} + input.width;
    // Seams lie at 750, 1501, 2252 and so on. A frame of 1000 columns from column 1000 has one,
    // 1501, reported as 501.
    for (int64_t seam = kTilePitch - 1; seam < end; seam += kTilePitch) addSeam(seam);
  }
  return lines;
}

void SetupDefectFinder(DefectFindConfig& record, const CalibValues& config,
                       const DefectRunInput& run) {
  record.stepCount = {};
  record.stepFrame = {};
  record.pixelMap = run.pixelMap;
  record.size = run.pixelMap.GetSize();
  record.dualFrame = run.dualFrameProduct;
  AllocateGainImage(record,
                    config.defectGenConfig.Cfg_EnableGenGainByDefect && !run.pairedDefectFrames);
  SetDoses(record, run);

  record.baseValue = config.Cfg_Base;
  record.fullField = config.Cfg_EnableFullField && config.dummyRect == Margins{};
  record.isProduct11 = run.productId == 11;
  record.debugOutput = run.debugOutput;
  record.chamferLength = config.Cfg_ChamferingLength;

  record.dropped = run.dropped;
  record.margins = config.effectiveMargins;
  record.keyArea = KeyArea(record, config);
  AdjustMargins(record, config, run);
}

}  // namespace fpdcalib
