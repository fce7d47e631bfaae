/*
 * Repairs the defects of a frame, be they known from a loaded template, caused by the frame's
 * exposure line, or both. Load gathers all that derives from the template in one Loaded object.
 * ApplyDefectCalibration hands the frame to a cluster corrector if one is set up, else to a
 * FrameRepair, which marks disturbed rows in the work maps, repairs pixels before lines and
 * finally takes the marks back. Successive frames share those work maps, so two frames must not be
 * repaired at the same time by one object.
 */
#include "correction/repair/defect_corrector.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "correction/cluster/basic_cluster_defect.h"
#include "correction/cluster/cluster_defect.h"
#include "correction/repair/exposure_row.h"
#include "correction/repair/line_repair.h"

namespace fpdcalib {
namespace {

constexpr int kBasicClusterMethod = 1;
constexpr int kFirstClusterMethod = 2;

/// Fewer defects are not worth a plan, and more entries would take too much memory.
constexpr int64_t kMinPlanDefects = 100;
constexpr int64_t kMaxPlanEntries = 1'310'700;

// Estimates the plan's size before it is built. A chamfer of 9 counts as 9 * 10 = 90 pixels, so
// ten marked pixels more reach the minimum of 100. A pair of rows 1000 pixels long inside the
// margins adds 2000 entries, which count towards the upper limit only.
bool DeservesPlan(const DefectLayout& defects) {
  // 64 bits keep the product below from overflowing, and a negative chamfer counts as none.
  const int64_t chamfer = std::max(defects.chamfer, 0);
  const std::span<const uint8_t> map = defects.map.Pixels();
  const int64_t pixels = chamfer * (chamfer + 1) + std::ssize(map) - std::ranges::count(map, 0);
  const Rect area = InnerRect(defects.map.GetSize(), defects.margins);
  int64_t entries = pixels;
  for (const LinePair& pair : defects.linePairs) {
    entries += 2 * (pair.isRow ? area.Width() : area.Height());
  }
  return pixels >= kMinPlanDefects && entries <= kMaxPlanEntries;
}

/// An empty plan when the defects are too few or too many, or when memory runs out: the direct
/// repair then does the work.
DefectCorrectionPlan PrepareDefectPlan(const DefectLayout& defects) {
  try {
    if (DeservesPlan(defects)) return BuildDefectCorrectionPlan(defects);
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

/// The repair of one frame by neighbour means. When it ends, the marks of the frame are taken back.
class FrameRepair {
 public:
  FrameRepair(FrameView frame, DefectData& data, const DefectRequest& request,
              const DefectSettings& settings)
      : frame_(frame), data_(data), request_(request), settings_(settings) {}
  // Also runs when a repair throws for lack of memory, so that no mark of this frame reaches the
  // next one.
  ~FrameRepair() { data_.RestoreDefectMaps(); }

  void Plain(std::span<const LinePair> pairs, const DefectCorrectionPlan& plan) {
    // The plan was built from the template alone. Once the work maps carry marks it would miss
    // them, so the direct repair has to run.
    if (!request_.skipPixels && !plan.entries.empty() && !data_.WorkMapsInUse()) {
      ExecuteDefectCorrectionPlan(frame_, plan, settings_.fullScale);
    } else {
      RepairPixels(pairs, settings_.chamfer);
    }
    RepairLines();
  }

  /// A frame with disturbed rows in every band. They can form new pairs with defective rows.
  void WithDisturbedRows(const DisturbedRows& disturbed, bool withLinePairs) {
    for (const int row : disturbed.rows) Mark(row, disturbed.firstColumn, disturbed.columnStep);
    std::vector<LinePair> pairs;
    if (withLinePairs) {
      // The pairs found by Load do not include disturbed rows, so the list is built anew from the
      // work flags. Mark sets those flags only with `lineFlag`; without it a disturbed row forms
      // no new pair.
      pairs = BuildLinePairList(data_.WorkRowFlags(), data_.Template().colFlags, settings_.margins);
    }
    RepairPixels(pairs);
    RepairLines();
  }

  /// A frame with one exposure line.
  void WithExposureRow(std::span<const LinePair> pairs) {
    const int row = request_.expLine % frame_.Height();
    const bool isInner = row > 0 && row < frame_.Height() - 1;
    if (isInner) Mark(row);
    if (isInner && settings_.expLineSpansTwoRows) Mark(row + 1);
    if (!isInner || request_.lineFlag) {
      RepairPixels(pairs);
      RepairLines();
      return;
    }
    // Copied now because the pixel repair overwrites the marked row. That repair does run here, as
    // `skipPixels` without `lineFlag` has been refused. The correction gets the template's map,
    // since in the work map the whole row is marked and no good pixel would be left to average.
    const std::vector<uint16_t> original(frame_.Row(row).begin(), frame_.Row(row).end());
    RepairPixels(pairs);
    // When this fails, the row keeps the values of the pixel repair.
    CorrectExposureLineRow(frame_, row, settings_.fullScale, original,
                           data_.Template().pixelMap.Row(row));
    // Has to follow the pixel repair, because it reads the row below, which that repair has just
    // filled.
    if (settings_.expLineSpansTwoRows) ContinueColumnTrends(frame_, row, settings_.fullScale);
  }

 private:
  void Mark(int row, int firstColumn = 0, int step = 1) {
    if (!request_.skipPixels) data_.MarkPixels(row, firstColumn, step);
    if (request_.lineFlag) data_.FlagRow(row);
  }

  void RepairPixels(std::span<const LinePair> pairs, int chamfer = 0) {
    if (request_.skipPixels) return;
    CorrectDefectPixels(frame_, {data_.WorkMap(), pairs, settings_.margins, chamfer},
                        settings_.fullScale);
  }

  void RepairLines() {
    if (!request_.lineFlag) return;
    // The column flags can come from the template, as a frame marks rows only.
    CorrectDefectLines(frame_, data_.WorkRowFlags(), data_.Template().colFlags, settings_.margins,
                       static_cast<BadLinesMethod>(settings_.badLinesMethod));
  }

  FrameView frame_;
  DefectData& data_;
  const DefectRequest& request_;
  const DefectSettings& settings_;
};

}  // namespace

struct CDefectCorrector::Loaded {
  explicit Loaded(DefectMaps maps) : data(std::move(maps)) {}

  /// False when the corrector that the settings select rejects the map.
  bool SetUp(const DefectSettings& settings) {
    const DefectMaps& maps = data.Template();
    withLinePairs = settings.withLinePairs;
    if (withLinePairs) {
      linePairs = BuildLinePairList(maps.rowFlags, maps.colFlags, settings.margins);
    }

    if (settings.method == kBasicClusterMethod) {
      return basicClusterCorrector.emplace(maps.pixelMap.GetSize()).LoadDefectMap(maps.pixelMap);
    }
    // Method 2 is passed on as 0, method 3 as 1. The radii are fixed here at load time, whereas
    // the basic corrector receives them anew with each frame.
    if (settings.method >= kFirstClusterMethod) {
      return clusterCorrector.emplace().Init(maps.pixelMap, settings.method - kFirstClusterMethod,
                                             settings.clusterWndRadius,
                                             settings.clusterRangeRadius);
    }
    // The cluster methods have returned by now and leave the plan empty.
    if (settings.buildPlan) {
      plan = PrepareDefectPlan({maps.pixelMap, linePairs, settings.margins, settings.chamfer});
    }
    return true;
  }

  /// False when no cluster corrector is set up.
  bool CorrectClusters(FrameView frame, const DefectSettings& settings) {
    if (basicClusterCorrector) {
      basicClusterCorrector->Correct(frame, settings.clusterWndRadius, settings.clusterRangeRadius);
    } else if (clusterCorrector) {
      clusterCorrector->Correct(frame, settings.clusterMinSize, settings.clusterMaxSize);
    }
    return basicClusterCorrector || clusterCorrector;
  }

  DefectData data;
  bool withLinePairs = false;
  std::vector<LinePair> linePairs;
  DefectCorrectionPlan plan;
  std::optional<CBasicClusterDefect> basicClusterCorrector;
  std::optional<CClusterDefect> clusterCorrector;
};

CDefectCorrector::CDefectCorrector() = default;
CDefectCorrector::~CDefectCorrector() = default;

ResultCode CDefectCorrector::Load(DefectMaps maps, const DefectSettings& settings) {
  ReleaseDefectData();
  try {
    auto loaded = std::make_unique<Loaded>(std::move(maps));
    // When the map is rejected, SetUp has already created the corrector, and CorrectClusters would
    // use it. The object is therefore dropped before it can become `loaded_`.
    if (!loaded->SetUp(settings)) return ResultCode::TemplateUnusable;
    loaded_ = std::move(loaded);
    return ResultCode::Ok;
  } catch (const std::bad_alloc&) {
    return ResultCode::OutOfResources;
  }
}

void CDefectCorrector::ReleaseDefectData() {
  loaded_.reset();
  blank_.reset();
}

DefectData* CDefectCorrector::Data() { return loaded_ ? &loaded_->data : nullptr; }

DefectLayout CDefectCorrector::Layout(const Margins& margins) const {
  if (!loaded_) return {};
  return {loaded_->data.WorkMap(), loaded_->linePairs, margins};
}

ResultCode CDefectCorrector::ApplyDefectCalibration(FrameView frame, const DefectRequest& request,
                                                    const DefectSettings& settings) {
  const bool fitsTemplate =
      loaded_ ? frame.GetSize() == loaded_->data.WorkMap().GetSize() : request.expStatus >= 0;
  if (frame.Empty() || !fitsTemplate || (request.skipPixels && !request.lineFlag)) {
    return ResultCode::InvalidArgument;
  }
  try {
    // A cluster corrector takes over the whole frame; the exposure line, the status and the line
    // flag of the request then have no effect.
    if (loaded_ && loaded_->CorrectClusters(frame, settings)) return ResultCode::Ok;
    if (request.expStatus >= 0) return RepairWithStatus(frame, request, settings);
    // `loaded_` is not null here: without a template only a request with an exposure status passes
    // the check above, and that one has already returned.
    FrameRepair repair(frame, loaded_->data, request, settings);
    if (request.expLine < 0) {
      repair.Plain(loaded_->linePairs, loaded_->plan);
    } else {
      repair.WithExposureRow(loaded_->linePairs);
    }
    return ResultCode::Ok;
  } catch (const std::bad_alloc&) {
    return ResultCode::OutOfResources;
  }
}

ResultCode CDefectCorrector::RepairWithStatus(FrameView frame, const DefectRequest& request,
                                              const DefectSettings& settings) {
  const std::optional<DisturbedRows> disturbed =
      FindDisturbedRows(frame.Height(), settings.expLinePeriod, settings.expLineStart,
                        request.expLine, request.expStatus);
  if (loaded_) {
    // With no disturbed rows the empty list adds no marks, and the template's own defects are
    // still repaired.
    FrameRepair(frame, loaded_->data, request, settings)
        .WithDisturbedRows(disturbed.value_or(DisturbedRows{}), loaded_->withLinePairs);
    return ResultCode::Ok;
  }
  if (!disturbed) {
    // Without a template there is nothing else to repair. If the status calls for a line in every
    // band, the line or the bands must be out of range; otherwise the frame is fine as it is.
    return HasLineInEveryBand(request.expStatus) ? ResultCode::InvalidArgument : ResultCode::Ok;
  }
  // Can be reused for frames of equal size, since each FrameRepair leaves it without marks.
  if (!blank_ || blank_->WorkMap().GetSize() != frame.GetSize()) {
    blank_ = std::make_unique<DefectData>(frame.GetSize());
  }
  FrameRepair(frame, *blank_, request, settings).WithDisturbedRows(*disturbed, false);
  return ResultCode::Ok;
}

}  // namespace fpdcalib
