#include "correction/cluster/basic_cluster_defect.h"

#include "correction/cluster/fills.h"

namespace fpdcalib {

using namespace cluster;

bool CBasicClusterDefect::LoadDefectMap(ConstMapView map) {
  if (map.Width() < marks_.Width() || map.Height() < marks_.Height()) return false;
  clusters_ = LabelClusters(map.Sub(marks_.Bounds()));
  SortBySize(clusters_);
  FillPixels(marks_.View(), Mark::Good);
  return true;
}

void CBasicClusterDefect::Correct(FrameView image, int wndRadius, int rangeRadius) {
  assert(image.GetSize() == marks_.GetSize());
  CorrectClusters({image, marks_}, clusters_,
                  {.search = {ResolveRadii({wndRadius, rangeRadius}, image.GetSize())},
                   .marchOrder = {kUp, kLeft, kDown, kRight},
                   .goodOnlyAtEdge = true,
                   .isolatedValue = 0});
}

}  // namespace fpdcalib
