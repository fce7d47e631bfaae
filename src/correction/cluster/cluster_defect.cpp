#include "correction/cluster/cluster_defect.h"

#include <algorithm>
#include <new>

#include "correction/cluster/fills.h"

namespace fpdcalib {

using namespace cluster;

bool CClusterDefect::Init(ConstMapView defectMap, uint32_t optionBits, int wndRadius,
                          int rangeRadius) {
  Release();
  optionBits_ = optionBits;
  search_ = MakeSearch({wndRadius, rangeRadius}, defectMap.GetSize());
  try {
    marks_ = Image<Mark>(defectMap.GetSize(), Mark::Good);
    if (InBucketMode()) {
      buckets_ = LabelClustersByNeighbours(
          defectMap, Has(ClusterOption::Buckets4) ? Connectivity::Four : Connectivity::Eight);
    } else {
      clusters_ = LabelClusters(defectMap);
      if (!Has(ClusterOption::Unsorted)) SortBySize(clusters_);
    }
  } catch (const std::bad_alloc&) {
    Release();
    return false;
  }
  return true;
}

void CClusterDefect::Correct(FrameView image, int minSize, int maxSize) {
  assert(marks_.Empty() || image.GetSize() == marks_.GetSize());
  if (InBucketMode()) {
    BucketRules rules{.minSize = minSize};
    if (Has(ClusterOption::BucketPatches)) rules.search = search_;
    CorrectBuckets({image, marks_}, buckets_, rules);
    return;
  }
  ClusterRules rules{.search = search_, .fillCompact = Has(ClusterOption::FillCompact)};
  if (minSize >= 0) rules.minSize = minSize;
  if (maxSize >= 0) rules.maxSize = maxSize;
  CorrectClusters({image, marks_}, clusters_, rules);
}

PatchSearch CClusterDefect::MakeSearch(SearchRadii configured, Size size) const {
  SearchRadii defaults;
  if (InBucketMode()) {
    const int side = std::min(size.width, size.height);
    defaults = {std::max(side / 1024, defaults.window), std::max(side / 128, defaults.range)};
  }
  PatchSearch search{.radii = ResolveRadii(configured, size, defaults),
                     .skipEven = Has(ClusterOption::OddCandidates),
                     .skipOdd = Has(ClusterOption::EvenCandidates),
                     .compareGoodOnly = InBucketMode()};
  if (Has(ClusterOption::AngleMeasure)) {
    search.measure = PatchMeasure::Angle;
  } else if (Has(ClusterOption::RatioTest)) {
    search.measure = PatchMeasure::Ratio;
  }
  if (Has(ClusterOption::EvenRows) || Has(ClusterOption::OddRows)) {
    search.firstRow = Has(ClusterOption::EvenRows) ? 0 : 1;
    search.rowStep = 2;
  }
  return search;
}

}  // namespace fpdcalib
