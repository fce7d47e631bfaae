#pragma once

#include <cstdint>
#include <memory>

#include "base/image.h"
#include "correction/repair/defect_data.h"
#include "correction/repair/pixel_repair.h"
#include "fpdcalib/result_code.h"

namespace fpdcalib {

/// What the defect step needs to know of the configuration and the product. Any values are safe.
struct DefectSettings {
  /// The effective margins.
  Margins margins;
  /// `Cfg_ChamferingLength`.
  int chamfer = 0;
  uint16_t fullScale = UINT16_MAX;

  /// `Cfg_DefectMethod`: 1 CBasicClusterDefect, 2 and above CClusterDefect, else neighbour means.
  int method = 0;
  /// Whether adjacent defective lines are repaired as pairs. Read by Load only.
  bool withLinePairs = false;
  /// `Cfg_EnableMarkDefectReferences`. Read by Load only.
  bool buildPlan = false;
  /// `Cfg_GrSpecialBadLinesMethod`.
  int badLinesMethod = 0;

  /// The four `Cfg_ClusterDft` keys.
  int clusterWndRadius = -1;
  int clusterRangeRadius = -1;
  int clusterMinSize = -1;
  int clusterMaxSize = -1;

  /// Height and first row of the product's read-out bands.
  int expLinePeriod = -1;
  int expLineStart = -1;
  /// The exposure line also disturbs the row below it (`usePreClipValue`).
  bool expLineSpansTwoRows = false;
};

/// What one frame asks of the defect step.
struct DefectRequest {
  /// The frame's exposure line and exposure status; negative for none.
  int expLine = -1;
  int expStatus = -1;
  /// Also rewrite the flagged rows and columns as a whole.
  bool lineFlag = false;
  /// Leave out the pixel repair. Allowed only together with `lineFlag`.
  bool skipPixels = false;
};

/// The defect step: holds a loaded template with all that derives from it, and repairs frames.
class CDefectCorrector {
 public:
  CDefectCorrector();
  ~CDefectCorrector();

  /// Takes over the final maps of a template (overlays merged, chamfer cleared) and sets up the
  /// corrector of `settings.method`. After TemplateUnusable (the corrector rejects the map) or
  /// OutOfResources nothing is loaded.
  ResultCode Load(DefectMaps maps, const DefectSettings& settings);
  void ReleaseDefectData();
  bool IsLoaded() const { return loaded_ != nullptr; }

  /// The loaded maps; null when there are none. Marks made in them hold for the next frame.
  DefectData* Data();
  /// The loaded work map and line pairs inside `margins`, without a chamfer, for
  /// CorrectDefectPixels. Its map is empty when nothing is loaded.
  DefectLayout Layout(const Margins& margins) const;

  /// Repairs the contiguous `frame` in place. A frame with an exposure status needs no template:
  /// the rows that its exposure line disturbed are repaired all the same. InvalidArgument for an
  /// empty frame, one of another size than the template, `skipPixels` without `lineFlag`, or a
  /// missing template where one is needed; OutOfResources when memory runs out.
  ResultCode ApplyDefectCalibration(FrameView frame, const DefectRequest& request,
                                    const DefectSettings& settings);

 private:
  struct Loaded;

  ResultCode RepairWithStatus(FrameView frame, const DefectRequest& request,
                              const DefectSettings& settings);

  std::unique_ptr<Loaded> loaded_;
  /// Stands in for a missing template; kept so that it is not allocated for every frame.
  std::unique_ptr<DefectData> blank_;
};

}  // namespace fpdcalib
