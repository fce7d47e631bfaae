/*
 * Keeps a template's defect maps unchanged beside work copies that take temporary marks. Marking
 * records the touched rows, or that the whole map may have changed, and RestoreDefectMaps uses
 * this record to copy back no more than needed.
 */
#include "correction/repair/defect_data.h"

#include <algorithm>
#include <utility>

namespace fpdcalib {

DefectData::DefectData(DefectMaps maps)
    : maps_(std::move(maps)), workMap_(maps_.pixelMap), workRowFlags_(maps_.rowFlags) {}

DefectData::DefectData(Size size)
    : DefectData(DefectMaps{Map(size), std::vector<uint8_t>(size.height),
                            std::vector<uint8_t>(size.width)}) {}

void DefectData::MarkPixels(int row, int firstColumn, int step) {
  markedRows_.push_back(row);
  for (int x = firstColumn; x < workMap_.Width(); x += step) workMap_(row, x) = kMarked;
}

void DefectData::FlagRow(int row) {
  markedRows_.push_back(row);
  workRowFlags_[row] = kMarked;
}

MapView DefectData::EditWorkMap() {
  markedAnywhere_ = true;
  return workMap_;
}

void DefectData::RestoreDefectMaps() {
  if (markedAnywhere_) CopyPixels(maps_.pixelMap, workMap_.View());
  // Needed even after the full copy, which does not cover the row flags. A row listed twice is
  // merely copied twice.
  for (const int row : markedRows_) {
    std::ranges::copy(maps_.pixelMap.Row(row), workMap_.Row(row).begin());
    workRowFlags_[row] = maps_.rowFlags[row];
  }
  markedRows_.clear();
  markedAnywhere_ = false;
}

}  // namespace fpdcalib
