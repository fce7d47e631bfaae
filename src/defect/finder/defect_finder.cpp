/*
 * Runs one defect search from configuration to finished map. The input is checked before anything
 * is written, then the method chosen by number searches the reduced frame with a separate map for
 * each pass. The two maps are merged and spread over the full frame, with the dropped lines filled
 * in.
 */
#include "defect/finder/defect_finder.h"

#include <algorithm>
#include <functional>
#include <new>

#include "defect/finder/dropped_lines.h"
#include "defect/finder/find_methods.h"
#include "defect/finder/search.h"

namespace fpdcalib {
namespace {

bool IsUsable(const DefectFindConfig& cfg) {
  if (cfg.pixelMap.Empty() || cfg.pixelMap.GetSize() != cfg.size) return false;
  if (!cfg.darkOverride.Empty() && cfg.darkOverride.GetSize() != cfg.size) return false;
  // The capacity itself is excluded, so 15 doses are the most. At least one is needed for the
  // minimum below, which is undefined for an empty range.
  if (cfg.doseCount < 1 || cfg.doseCount >= DefectFindConfig::doseCapacity) return false;
  return std::ranges::min(std::span(cfg.framesPerDose).first(cfg.doseCount)) >= 1 &&
         AreValid(cfg.dropped, cfg.size);
}

// Turns exceptions into results, so the caller still merges and delivers the marks made before a
// failure.
FindResult Search(const std::wstring& dir, DefectFindConfig& cfg, PerPass<MapView> maps) try {
  const FindMethod method = GetFindMethod(cfg.findMethod);
  CSearch search(dir, cfg);
  (method.scope == Scope::FirstDose ? SearchFirstDose : SearchAllDoses)(search, method, maps);
  return FindResult::Ok;
} catch (const SearchFailure& failure) {
  return failure.result;
} catch (...) {
  return FindResult::Failed;
}

}  // namespace

FindResult FindDefectPoints(const std::wstring& dir, DefectFindConfig& cfg) noexcept try {
  if (!IsUsable(cfg)) return FindResult::BadInput;
  Map first(cfg.ReducedSize());
  Map second(cfg.ReducedSize());
  const FindResult result = Search(dir, cfg, {first, second});
  // A pixel is defective if either pass has marked it.
  std::ranges::transform(first.Pixels(), second.Pixels(), first.Data(), std::bit_or<uint8_t>{});
  InsertDummyLinesU8(first, cfg.dropped, cfg.pixelMap);
  return result;
} catch (const std::bad_alloc&) {
  return FindResult::OutOfMemory;
}

}  // namespace fpdcalib
