/*
 * Keeps a running total, a call count and a histogram of durations per stage, and writes them to
 * the log. A Stage value indexes both the table of names and switches and the stored statistics,
 * so enum, table and array must agree in order and length. The switches are read from the
 * configuration at each call; a stage that is turned off adds and logs nothing, yet keeps what it
 * has gathered until a reset.
 */
#include "engine/time_statistics.h"

#include <algorithm>

namespace fpdcalib {
namespace {

struct StageInfo {
  const wchar_t* name;
  bool CalibValues::*enabled;
};

/// In the order of Stage.
constexpr StageInfo kStages[] = {
    {L"prepare-correction", &CalibValues::Cfg_EnableTimeStatisticOfPrepareCorrection},
    {L"push-image", &CalibValues::Cfg_EnableTimeStatisticOfPushImage},
    {L"correct-finish", &CalibValues::Cfg_EnableTimeStatisticOfCorrctionFinished},
    {L"do-offset", &CalibValues::Cfg_EnableTimeStatisticOfDoingOffset},
    {L"do-gain", &CalibValues::Cfg_EnableTimeStatisticOfDoingGain},
    {L"do-defect", &CalibValues::Cfg_EnableTimeStatisticOfDoingDefect},
};

constexpr std::array<uint32_t, 9> kBucketLimitsMs = {1, 5, 10, 25, 50, 100, 250, 500, 1000};

constexpr size_t Index(Stage stage) { return static_cast<size_t>(stage); }

}  // namespace

void CTimeStatistics::AddTimeStatistic(Stage stage, uint32_t ms) {
  if (!(config_.*kStages[Index(stage)].enabled)) return;
  TimeStatisticStage& statistic = stages_[Index(stage)];
  statistic.total += ms;
  ++statistic.count;
  // Finds the first limit not below ms: 5 gives bucket 1, 7 gives bucket 2 (limit 10). Above 1000
  // the index is 9, past the end, so the call counts in total and count but in no bucket.
  const size_t bucket = std::ranges::lower_bound(kBucketLimitsMs, ms) - kBucketLimitsMs.begin();
  if (bucket < statistic.buckets.size()) ++statistic.buckets[bucket];
}

void CTimeStatistics::ResetTimeStatistic(Stage stage) { stages_[Index(stage)] = {}; }

void CTimeStatistics::ResetTimeStatisticsExcept(Stage stage) {
  for (size_t other = 0; other < stages_.size(); ++other) {
    if (other != Index(stage)) ResetTimeStatistic(static_cast<Stage>(other));
  }
}

void CTimeStatistics::LogLastTime(Stage stage, uint32_t ms) const {
  const StageInfo& info = kStages[Index(stage)];
  if (config_.*info.enabled) log_.info(L"Time consuming of last %s:%ums.", info.name, ms);
}

void CTimeStatistics::LogAll() const {
  for (size_t stage = 0; stage < stages_.size(); ++stage) {
    if (!(config_.*kStages[stage].enabled)) continue;
    const auto& [total, count, n] = stages_[stage];
    // The nine labels repeat kBucketLimitsMs by hand, so both must change together.
    log_.info(
        L"Time statistic of %s <%I64u/%u,1:%u,5:%u,10:%u,25:%u,50:%u,100:%u,250:%u,500:%u,1000:%u>",
        kStages[stage].name, total, count, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]);
  }
}

}  // namespace fpdcalib
